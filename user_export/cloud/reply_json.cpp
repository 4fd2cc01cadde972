#include "cloud/reply_json.h"

#include "cloud/cloud_error.h"

namespace cloud {

nlohmann::ordered_json parse_reply_json(const std::string& body) {
    try {
        return nlohmann::ordered_json::parse(body);
    } catch (const nlohmann::json::exception&) {
        throw ServiceError("Antwort ist kein gültiges JSON.");
    }
}

void require_object(const nlohmann::ordered_json& reply) {
    if (!reply.is_object()) throw ServiceError("Antwort ist kein JSON-Objekt.");
}

}  // namespace cloud
