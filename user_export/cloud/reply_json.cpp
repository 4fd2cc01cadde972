#include "cloud/reply_json.h"

#include "cloud/cloud_error.h"

namespace cloud {
namespace {

// Counted on the text, before the parser builds anything: brackets inside strings do not
// count. Exact for JSON; a text that is not JSON fails either way.
bool nests_deeper_than(const std::string& text, int limit) {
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

}  // namespace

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
