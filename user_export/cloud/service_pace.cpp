/*
 * Keeps the time before which a service is left alone and whether requests must then go singly.
 * asked_to_wait sets both, succeeded lifts only the second, and may_start reads them under the
 * same mutex.
 */
#include "cloud/service_pace.h"

#include <algorithm>
#include <charconv>

namespace cloud {

std::optional<std::chrono::seconds> retry_after_seconds(const std::string& value) {
    long long seconds = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // Too large for a long long, yet still a number: twenty nines ask for the longest pause, not
    // for none.
    if (ec == std::errc::result_out_of_range && !value.empty() && value[0] != '-') return ServicePace::kLongestPause;
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || seconds < 0) return std::nullopt;
    return std::min(std::chrono::seconds(seconds), ServicePace::kLongestPause);
}

void ServicePace::asked_to_wait(const std::string& retry_after, Clock::duration fallback) {
    // A fallback loses its fraction: 1500 ms waits 1 s.
    const Clock::duration pause =
        retry_after_seconds(retry_after).value_or(std::chrono::duration_cast<std::chrono::seconds>(fallback));
    std::lock_guard lock(mutex_);
    // A later, shorter request never brings the resume time forward.
    resume_at_ = std::max(resume_at_, Clock::now() + pause);
    one_at_a_time_ = true;
}

void ServicePace::succeeded() {
    std::lock_guard lock(mutex_);
    one_at_a_time_ = false;
}

bool ServicePace::may_start(std::size_t running) const {
    std::lock_guard lock(mutex_);
    if (Clock::now() < resume_at_) return false;
    return !one_at_a_time_ || running == 0;
}

ServicePace::Clock::time_point ServicePace::resume_at() const {
    std::lock_guard lock(mutex_);
    return resume_at_;
}

}  // namespace cloud
