#pragma once
// UTF-8 checks and character counts for texts this library reads or aligns.

#include <cstddef>
#include <string_view>

namespace shared::utf8 {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool is_valid(std::string_view bytes);

// Code points in `text`: every byte that does not continue a sequence starts one.
inline std::size_t count_code_points(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace shared::utf8
