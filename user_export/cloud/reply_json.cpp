/*
 * Turns a reply body into JSON and reads single members from it, with failures worded as
 * ServiceError. parse_reply_json measures the nesting on the raw text before it lets the parser
 * run. text_member insists on its member, while token_lifetime falls back to a usual value.
 */
#include "cloud/reply_json.h"

#include <algorithm>
#include <charconv>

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
                // Without the skip, the escaped quote in "a\"]" would end the string early and its
                // bracket would be counted.
                ++i;  // the escaped character
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Exactly `limit` levels still pass: with a limit of 2, "[[1]]" is fine and "[[[1]]]"
            // is not.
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

// The result lies between 1 and 86400 seconds: "3600" gives 3600, 0 or a negative number gives 1,
// and 100000 gives 86400. A fraction such as 1.5 counts as unstated and gives an hour.
std::chrono::seconds token_lifetime(const nlohmann::ordered_json& reply, const char* name) {
    // The services send the seconds as text ("3600"); a number is taken too.
    constexpr std::chrono::seconds kUsual{3600};
    const auto it = reply.find(name);
    if (it == reply.end()) return kUsual;
    long long seconds = 0;
    if (it->is_number_integer()) {
        seconds = it->get<long long>();
    } else if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The whole text must be the number: "3600s" stops before its end and gives the usual
        // hour.
        if (error != std::errc() || end != text.data() + text.size()) return kUsual;
    } else {
        return kUsual;
    }
    // A day at most: a service that claims more is not believed.
    return std::chrono::seconds(std::clamp<long long>(seconds, 1, 86400));
}

std::string text_member(const nlohmann::ordered_json& reply, const char* name) {
    const auto it = reply.find(name);
    if (it == reply.end()) throw ServiceError(std::string("Antwort ohne \"") + name + "\".");
    if (!it->is_string()) throw ServiceError(std::string("Antwort mit ungültigem \"") + name + "\".");
    return it->get<std::string>();
}

}  // namespace cloud
