#pragma once
// Faults injected into replies, chosen per request path.
//
// One fault, as JSON (every member but "path" optional):
//   "path":  "/v0/b/"        matched against the raw request path (percent-encoded, no query)
//   "regex": false           true: "path" is an ECMAScript regex searched in the path;
//                            otherwise it is a prefix
//   "query": "alt=media"     only requests whose raw query contains this text (default: any)
//   "times": 1 | "always"    how many matching requests it applies to (default "always")
//   "delay_ms": 2000         wait before the request is handled
//   "status": 503            replace the status ...
//   "body": "..."            ... and/or the body (with "content_type", default application/json)
//   "headers": {"Location": "..."}   reply headers to add
//   "not_json": true         replace the body by a text that is not JSON
//   "stall_after_bytes": 10, "stall_ms": 5000   send that many body bytes, then pause
//   "drop_after_bytes": 10   send that many body bytes, then close the connection
//   "trickle_bytes": 1, "trickle_interval_ms": 200   send the body in small pieces
//   "chunked": true          send the body in chunks (of trickle_bytes, when given),
//                            without announcing its length
//   "rate_bytes_per_s": 1536 send the body no faster than this
//   "item_count": 3 | "endless"   the body is {"items": [ITEM, ITEM, ...]} with that many
//                            items (or without end, chunked), made as it is sent
//   "item": "0"              the JSON text of each item (default 0)
//   "item_member": "documents"   the array's member name instead of "items"
//   "next_page_token": "t"   ... followed by "nextPageToken": "t"
//   "corrupt_byte": 100      flip the bits of the body's byte at this offset (headers such
//                            as x-goog-hash still name the true content)
//   "ignore_range": true     answer as if no Range header had come: 200 and the whole object
// The first matching fault that has uses left applies; each use counts one down.

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace devserver {

struct Fault {
    std::string path;
    bool regex = false;
    std::optional<std::regex> compiled;
    std::string query;  // empty: any query
    int times = -1;     // -1: always
    int delay_ms = 0;
    std::optional<int> status;
    std::optional<std::string> body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    bool not_json = false;
    std::optional<std::size_t> stall_after_bytes;
    int stall_ms = 0;
    std::optional<std::size_t> drop_after_bytes;
    std::size_t trickle_bytes = 0;
    int trickle_interval_ms = 0;
    bool chunked = false;
    std::size_t rate_bytes_per_s = 0;  // 0: as fast as the connection takes it
    // A generated item array in place of the body; none: the body as it is.
    std::optional<std::uint64_t> item_count;
    bool endless_items = false;
    std::string item = "0";
    std::string item_member = "items";
    std::optional<std::string> next_page_token;
    std::optional<std::size_t> corrupt_byte;
    bool ignore_range = false;
    nlohmann::ordered_json source;  // as it was given

    bool matches(const std::string& raw_path, const std::string& raw_query) const;
};

// Throws std::invalid_argument naming what is wrong.
Fault parse_fault(const nlohmann::ordered_json& spec);

class FaultTable {
public:
    // One fault object or an array of them.
    void add(const nlohmann::ordered_json& spec);
    void clear();
    // The fault for this request, its use counted; none when no fault matches.
    std::optional<Fault> take(const std::string& raw_path, const std::string& raw_query);
    nlohmann::ordered_json to_json() const;

private:
    mutable std::mutex mutex_;
    std::vector<Fault> faults_;
};

}  // namespace devserver
