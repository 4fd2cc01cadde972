#pragma once
// A property that every input must keep. A broken one aborts, and libFuzzer keeps the
// input as a crash like any sanitizer report.

#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

[[noreturn]] inline void fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "Fuzz-Prüfung verletzt: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

}  // namespace fuzz_support

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::fuzz_support::fail(#condition, __FILE__, __LINE__))
