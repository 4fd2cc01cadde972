/*
 * Makes an outside value fit to stand inside a message line. plain_text walks the UTF-8 one code
 * point at a time, replacing and cutting as it goes, and quoted_text puts German quotes around the
 * result.
 */
#include "cloud/quoted_text.h"

#include "cloud/unicode_text.h"

namespace cloud {

std::string plain_text(std::string_view text, std::size_t max_code_points) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size(); ++count) {
        // Checked only while text remains: with a limit of 2, "ab" stays whole and "abc" becomes
        // "ab…".
        if (count == max_code_points) {
            out += "…";
            break;
        }
        const Utf8Sequence seq = read_utf8(text, at);
        const char32_t c = seq.length == 0 ? U'?' : seq.code_point;
        // Line breaks, bidirectional overrides and other control characters would let
        // the value rearrange the line around it.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
                             (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
        append_utf8(out, control ? U'?' : c);
        // An unreadable sequence has length 0; stepping one byte keeps the loop moving.
        at += seq.length == 0 ? 1 : seq.length;
    }
    return out;
}

std::string quoted_text(std::string_view text, std::size_t max_code_points) {
    return "„" + plain_text(text, max_code_points) + "“";
}

}  // namespace cloud
