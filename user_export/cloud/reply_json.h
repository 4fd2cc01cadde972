#pragma once
// Reading a service reply as JSON, member order kept.

#include <nlohmann/json.hpp>
#include <string>

namespace cloud {

// Throws ServiceError when the body is not valid JSON (UTF-8).
nlohmann::ordered_json parse_reply_json(const std::string& body);

// Throws ServiceError when the reply is not a JSON object.
void require_object(const nlohmann::ordered_json& reply);

}  // namespace cloud
