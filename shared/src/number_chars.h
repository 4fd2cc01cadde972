#pragma once
// printf's %.Nf and %.Ng, and the CSV's coordinates, written into a caller's buffer, for
// the exports' row loops.

#include <cstddef>

namespace shared::number_chars {

// Enough for any double under either format with up to kMaxDigits digits.
constexpr std::size_t kBufferSize = 400;
constexpr int kMaxDigits = 40;

// Both write into `buf` (kBufferSize chars) and return the end of what they wrote.
char* write_fixed(char* buf, double v, int decimals);
char* write_general(char* buf, double v, int precision);
char* write_coordinate(char* buf, double v);

}  // namespace shared::number_chars
