#pragma once
// The shape of a reply, which a stand-in must share with the service it stands in for:
// its status, its media type, and for a JSON body every member's name and JSON type,
// recursively; values are left aside. For a download, the names of the headers that the
// storage service sets and the keys of its "x-goog-hash".

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "raw_exchange.h"

namespace contract {

using json = nlohmann::ordered_json;

// "object", "array", "string", "number", "boolean", "null"; whole and floating numbers
// are one kind, as in JSON itself.
std::string json_kind(const json& value);

// The differences between two JSON values' shapes, each a line naming where ("$.items[0].size")
// and what; empty when they agree. Arrays must hold as many elements.
std::vector<std::string> shape_differences(const json& expected, const json& actual, const std::string& where = "$");

// The same for two whole replies: status, media type, the body's shape (a body that is
// no JSON is compared as "text"), and with `headers` the header names below.
std::vector<std::string> reply_differences(const testing_support::RawReply& expected,
                                           const testing_support::RawReply& actual, bool headers);

// The names of the headers a reply carries, lower case, without those of the transport
// (date, connection, length, ...) or of the web framework, and without empty ones.
std::vector<std::string> service_header_names(const testing_support::RawReply& reply);

}  // namespace contract
