#pragma once
// Heap bytes in use, counted by this program's own operator new and delete, so that
// the benchmark can report the peak a render needs.

#include <cstddef>

namespace heap_counter {

std::size_t current_bytes();
// The highest current_bytes() since the last reset_peak().
std::size_t peak_bytes();
void reset_peak();

}  // namespace heap_counter
