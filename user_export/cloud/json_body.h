#pragma once
// The JSON text of a request body: members in order, ", " between members and
// elements, ": " between key and value, every character outside ASCII as a \u
// escape (a surrogate pair beyond U+FFFF), so that the body is plain ASCII.

#include <nlohmann/json.hpp>
#include <string>

namespace cloud {

// Throws ServiceError for a text that is not valid UTF-8 or a number that JSON cannot hold.
std::string write_json_body(const nlohmann::ordered_json& value);

}  // namespace cloud
