#pragma once
// Unicode white-space trimming and full lower-case mapping of UTF-8 text, as the
// account names were registered: str.strip().lower() of Unicode 14.

#include <cstddef>
#include <string>
#include <string_view>

namespace cloud {

struct Utf8Sequence {
    char32_t code_point;
    std::size_t length;  // 0: the bytes at that place are not UTF-8
};

// The code point whose UTF-8 sequence begins at `text[at]`, well-formed as
// shared::utf8::sequence_length judges it: overlong forms, surrogates, values past
// U+10FFFF and cut or stray bytes have length 0.
Utf8Sequence read_utf8(std::string_view text, std::size_t at);

// Appends the UTF-8 sequence of one code point.
void append_utf8(std::string& out, char32_t cp);

// Removes Unicode white space (blanks, tabs, line breaks, U+00A0, U+3000, ...) at both ends.
std::string trim_unicode_space(std::string_view text);

// Full lower-case mapping: every letter of every script, U+0130 to "i" + U+0307, and a
// capital sigma at the end of a word to the final sigma. Bytes that are not valid
// UTF-8 pass through unchanged.
std::string to_lower_unicode(std::string_view text);

}  // namespace cloud
