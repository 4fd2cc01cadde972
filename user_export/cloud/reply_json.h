#pragma once
// Reading a service reply as JSON, member order kept.

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace cloud {

using json = nlohmann::ordered_json;

// Arrays and objects inside one another, at most. Every reader of a reply walks it
// recursively; the document store nests 20 maps or arrays at most, 3 levels each here.
inline constexpr int kMaxReplyDepth = 128;

// Whether arrays and objects nest deeper than `limit`, counted on the text alone: brackets
// inside strings do not count. Exact for JSON; a text that is not JSON fails either way.
bool nests_deeper_than(std::string_view text, int limit);

// Throws ServiceError when the body is not valid JSON (UTF-8) or nests deeper than
// kMaxReplyDepth.
nlohmann::ordered_json parse_reply_json(const std::string& body);

// Throws ServiceError when the reply is not a JSON object.
void require_object(const nlohmann::ordered_json& reply);

// The text member `name` that a sign-in or renewal reply must have; ServiceError when it
// is missing or not a text.
std::string text_member(const nlohmann::ordered_json& reply, const char* name);

// A token's lifetime as a sign-in or renewal reply states it in seconds ("3600"); an hour
// when it does not.
std::chrono::seconds token_lifetime(const nlohmann::ordered_json& reply, const char* name);

}  // namespace cloud
