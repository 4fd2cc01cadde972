#pragma once
// How fast one service may be asked. Once it answers that it is overloaded (429, or 503
// with Retry-After), nothing more is sent to it until the pause it asked for has passed,
// and then one request at a time until one succeeds. Shared by every thread that sends.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

namespace cloud {

class ServicePace {
public:
    using Clock = std::chrono::steady_clock;

    // The longest pause a service may ask for before the next try.
    static constexpr std::chrono::seconds kLongestPause{30};

    // `retry_after`: the reply's header as sent (seconds; a date or nothing counts as
    // none); `fallback` is waited without one.
    void asked_to_wait(const std::string& retry_after, Clock::duration fallback);
    void succeeded();

    // Whether another request may start now while `running` are under way.
    bool may_start(std::size_t running) const;
    // When the pause asked for ends (a time in the past once it has).
    Clock::time_point resume_at() const;

private:
    mutable std::mutex mutex_;
    Clock::time_point resume_at_{};
    bool one_at_a_time_ = false;
};

// Seconds from a Retry-After header, at most ServicePace::kLongestPause; none for a date,
// an empty or an unreadable value.
std::optional<std::chrono::seconds> retry_after_seconds(const std::string& value);

}  // namespace cloud
