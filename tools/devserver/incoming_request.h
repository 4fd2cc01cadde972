#pragma once
// A request as it arrived, before any routing: what the handlers and the log see.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

struct IncomingRequest {
    std::string method;
    std::string raw_path;                                      // as sent, still percent-encoded
    std::string raw_query;                                     // after "?", as sent; empty when none
    std::multimap<std::string, std::string> params;            // decoded query parameters
    std::vector<std::pair<std::string, std::string>> headers;  // as received
    std::string body;

    // The first parameter of that name, or the empty text.
    std::string param(const std::string& name) const;
    bool has_param(const std::string& name) const { return params.count(name) != 0; }
    // The first header of that name, case ignored, or the empty text.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
};

// %XX sequences decoded; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(const std::string& text);

// The raw path split at "/", each segment decoded; the leading empty segment dropped.
std::vector<std::string> path_segments(const std::string& raw_path);

}  // namespace devserver
