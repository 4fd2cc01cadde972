/*
 * Parses a field mask in one pass from left to right, with `at` as the cursor that read_name moves
 * on, into a map from member to its wanted subs. The wants methods then only look names up in it.
 */
#include "field_mask.h"

namespace devserver {
namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Needs at least one character, which is what makes parse refuse an empty text, "a,", "a,,b" and
// "a()". Blanks are no name characters either.
std::optional<std::string> read_name(const std::string& text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && is_name_char(text[at])) ++at;
    if (at == start) return std::nullopt;
    return text.substr(start, at - start);
}

}  // namespace

std::optional<FieldMask> FieldMask::parse(const std::string& text) {
    FieldMask mask;
    mask.everything_ = false;
    std::size_t at = 0;
    for (;;) {
        auto name = read_name(text, at);
        if (!name) return std::nullopt;
        // Creates the empty set that means the whole member; as "a()" is refused, parentheses
        // always fill it. "a(x),a(y)" shares one set and wants both.
        auto& subs = mask.members_[*name];
        if (at < text.size() && text[at] == '(') {
            ++at;
            for (;;) {
                auto sub = read_name(text, at);
                if (!sub) return std::nullopt;
                subs.insert(*sub);
                if (at < text.size() && text[at] == ',') {
                    ++at;
                    continue;
                }
                if (at < text.size() && text[at] == ')') {
                    ++at;
                    break;
                }
                // Only one level of nesting: "a(b(c))" ends here at the second parenthesis.
                return std::nullopt;
            }
        }
        if (at == text.size()) return mask;
        if (text[at] != ',') return std::nullopt;
        ++at;
    }
}

bool FieldMask::wants(const std::string& member) const { return everything_ || members_.count(member) != 0; }

bool FieldMask::wants(const std::string& member, const std::string& sub) const {
    if (everything_) return true;
    const auto it = members_.find(member);
    return it != members_.end() && (it->second.empty() || it->second.count(sub) != 0);
}

}  // namespace devserver
