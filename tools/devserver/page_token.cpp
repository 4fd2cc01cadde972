/*
 * Writes listing page tokens and reads them back; page_start undoes page_token only when given the
 * same prefix.
 */
#include "page_token.h"

namespace devserver {

std::optional<std::size_t> whole_number(const std::string& text) {
    // At most nine digits, so up to 999999999, which stoul can take without throwing.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::stoul(text));
}

std::string page_token(std::string_view prefix, std::size_t next) { return std::string(prefix) + std::to_string(next); }

std::optional<std::size_t> page_start(const std::string& token, std::string_view prefix) {
    if (token.empty()) return 0;
    if (token.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return whole_number(token.substr(prefix.size()));
}

}  // namespace devserver
