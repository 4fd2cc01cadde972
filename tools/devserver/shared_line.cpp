#include "shared_line.h"

#include <algorithm>
#include <thread>

namespace devserver {

std::size_t SharedLine::piece_bytes() const { return std::max<std::size_t>(1, bytes_per_second_ / 20); }

void SharedLine::carry(std::size_t bytes) {
    if (!bounded() || bytes == 0) return;
    Clock::time_point done;
    {
        std::lock_guard lock(mutex_);
        // The line is booked from when it is free, or from now when it has stood idle.
        const Clock::time_point begin = std::max(Clock::now(), free_at_);
        free_at_ = begin + std::chrono::microseconds(bytes * 1'000'000 / bytes_per_second_);
        done = free_at_;
    }
    std::this_thread::sleep_until(done);
}

}  // namespace devserver
