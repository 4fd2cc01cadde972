#pragma once
// Another try for a read that failed in a way that may be gone a moment later: no
// connection, a broken or timed-out transfer, or the service answering 429, 500, 502,
// 503 or 504. Only reads (GET) come here; a sign-in is never repeated.

#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

namespace user_export::batch {

inline constexpr int kMostRetries = 3;

class Retries {
public:
    using Pause = std::chrono::milliseconds;

    // `tell` gets the line "Wiederholung {n}/3 …" before each pause. The pauses are 1, 2
    // and 4 s; a 429 waits as long as its Retry-After asks, at most 30 s. `unit` is what
    // a second of them lasts (tests shorten it).
    Retries(std::function<void(const QString&)> tell, Pause unit = std::chrono::seconds(1));

    // The unit from USER_EXPORT_RETRY_UNIT_MS when it holds a whole number, else a second.
    static Pause unit_from_environment();

    // How long to wait before try number `retry` (1 to 3) after `failure`; none when the
    // failure is not worth another try or the tries are used up.
    std::optional<Pause> pause_before(const std::exception_ptr& failure, int retry) const;

    // Tells about try number `retry` of `what` after `failure`, then waits `pause`.
    void announce_and_wait(const QString& what, const std::exception_ptr& failure, int retry, Pause pause) const;

    // `read()`, tried again after each failure that is worth it; the last failure is thrown.
    template <class Read>
    auto run(const QString& what, Read&& read) const -> decltype(read()) {
        for (int retry = 1;; ++retry) {
            try {
                return read();
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                const auto pause = pause_before(failure, retry);
                if (!pause) throw;
                announce_and_wait(what, failure, retry, *pause);
            }
        }
    }

private:
    std::function<void(const QString&)> tell_;
    Pause unit_;
};

}  // namespace user_export::batch
