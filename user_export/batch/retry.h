#pragma once
// Another try for a read that failed in a way that may be gone a moment later: no
// connection, a broken or timed-out transfer, the service answering 429, 500, 502, 503 or
// 504, or a renewal of the sign-in that failed so. Only reads (GET) and the renewal come
// here; a sign-in is never repeated. The waiting of a whole run is bounded.

#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace user_export::batch {

inline constexpr int kMostRetries = 3;
// What a run waits between tries, all together at most: a service that fails all night
// must not hold the run all night.
inline constexpr int kRetryWaitBudgetSeconds = 10 * 60;

class Retries {
public:
    using Pause = std::chrono::milliseconds;

    // `tell` gets the line "Wiederholung {n}/3 …" before each pause. The pauses are 1, 2
    // and 4 s; a 429 or 503 waits as long as its Retry-After asks, at most 30 s. `unit` is
    // what a second of them lasts (tests shorten it).
    explicit Retries(std::function<void(const QString&)> tell, Pause unit = std::chrono::seconds(1),
                     int budget_seconds = kRetryWaitBudgetSeconds);

    // The unit from USER_EXPORT_RETRY_UNIT_MS when it holds a whole number, else a second.
    static Pause unit_from_environment();

    // Whether the failure may be gone a moment later.
    static bool may_pass(const std::exception_ptr& failure);

    // How long to wait before try number `retry` (1 to 3) after `failure`; none when the
    // failure is not worth another try, the tries are used up, or the run's waiting is.
    std::optional<Pause> pause_before(const std::exception_ptr& failure, int retry);

    // Tells about try number `retry` of `what` after `failure`, then waits `pause`.
    void announce_and_wait(const QString& what, const std::exception_ptr& failure, int retry, Pause pause);

    // `read()`, tried again after each failure that is worth it; the last failure is thrown.
    template <class Read>
    auto run(const QString& what, Read&& read) -> decltype(read()) {
        try {
            return read();
        } catch (...) {
            return again(what, std::current_exception(), read);
        }
    }

    // The tries after a first one that failed with `failure`, each after its pause.
    template <class Read>
    auto again(const QString& what, std::exception_ptr failure, Read&& read) -> decltype(read()) {
        for (int retry = 1;; ++retry) {
            const auto pause = pause_before(failure, retry);
            if (!pause) std::rethrow_exception(failure);
            announce_and_wait(what, failure, retry, *pause);
            try {
                return read();
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }

private:
    std::function<void(const QString&)> tell_;
    Pause unit_;
    Pause budget_;
    Pause waited_{0};
    bool told_budget_used_ = false;
};

}  // namespace user_export::batch
