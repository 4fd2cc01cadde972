#pragma once
// The one check of UTF-8 for every layer, and character counts for texts this library
// aligns. The readers of outside text (the mapping file here, replies and names in cloud)
// all take their rule of well-formed UTF-8 from sequence_length.

#include <cstddef>
#include <string_view>

namespace shared::utf8 {

// The length (1 to 4) of the well-formed UTF-8 sequence that begins at `bytes[at]`, or 0:
// a stray continuation byte, an overlong form, a surrogate, a code point above U+10FFFF,
// or a sequence cut off by the end. Inline: the readers call it for every character.
inline std::size_t sequence_length(std::string_view bytes, std::size_t at) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    // The allowed range of the second byte excludes overlongs (E0, F0),
    // surrogates (ED) and code points above U+10FFFF (F4).
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;  // a continuation byte, C0, C1 or F5..FF
    }
    if (bytes.size() - at < length) return 0;
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((static_cast<unsigned char>(bytes[at + k]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Well-formed UTF-8 throughout.
bool is_valid(std::string_view bytes);

// Code points in `text`: every byte that does not continue a sequence starts one.
inline std::size_t count_code_points(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace shared::utf8
