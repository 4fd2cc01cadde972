#include "cloud/reply_json.h"

#include "cloud/cloud_error.h"

namespace cloud {

// Counted before the parser builds anything.
bool nests_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;  // the escaped character
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

nlohmann::ordered_json parse_reply_json(const std::string& body) {
    if (nests_deeper_than(body, kMaxReplyDepth)) throw ServiceError("Antwort ist zu tief verschachtelt.");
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
