#pragma once
// Failures in a row from one service: after this many, the rest of a project's photos
// are not asked for that night, instead of failing one by one for hours.

#include <cstddef>

namespace user_export::batch {

inline constexpr std::size_t kMostFailuresInARow = 5;

class FailureStreak {
public:
    void succeeded() { in_a_row_ = 0; }
    // True once the streak has reached its end.
    bool failed() { return ++in_a_row_ >= kMostFailuresInARow; }
    bool ended() const { return in_a_row_ >= kMostFailuresInARow; }

private:
    std::size_t in_a_row_ = 0;
};

}  // namespace user_export::batch
