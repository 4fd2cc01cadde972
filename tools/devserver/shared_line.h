#pragma once
// One line for all replies together, like the single line of an office: a bound on the
// bytes per second that every reply body of every connection shares.

#include <chrono>
#include <cstddef>
#include <mutex>

namespace devserver {

class SharedLine {
public:
    // 0: no bound.
    explicit SharedLine(std::size_t bytes_per_second = 0) : bytes_per_second_(bytes_per_second) {}

    bool bounded() const { return bytes_per_second_ > 0; }
    // A piece that keeps several replies taking turns on the line: a twentieth of a second.
    std::size_t piece_bytes() const;
    // Waits until the line has carried `bytes` more after everything sent before them, so
    // that replies that share it share its rate.
    void carry(std::size_t bytes);

private:
    using Clock = std::chrono::steady_clock;
    std::size_t bytes_per_second_;
    std::mutex mutex_;
    Clock::time_point free_at_{};
};

}  // namespace devserver
