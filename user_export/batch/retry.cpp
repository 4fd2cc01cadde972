/*
 * Decides whether a failed read gets another try, and does the waiting before it. The loop in
 * again() asks pause_before() first, which may refuse, and hands the pause it gets to
 * announce_and_wait(). Only the latter adds to waited_, the total that pause_before() holds
 * against the budget across all reads sharing the object.
 */
#include "batch/retry.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "batch/progress.h"
#include "core/failure_text.h"
#include "cloud/cloud_error.h"
#include "cloud/service_pace.h"
#include "cloud/session.h"

namespace user_export::batch {
namespace {

bool transient_status(long status) {
    return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

// The pause a service asks for: a 429, or a 503 that says how long.
std::optional<std::chrono::seconds> asked_pause(const cloud::HttpError& e) {
    if (e.status() != 429 && e.status() != 503) return std::nullopt;
    return cloud::retry_after_seconds(e.retry_after());
}

}  // namespace

Retries::Retries(std::function<void(const QString&)> tell, Pause unit, int budget_seconds)
    : tell_(std::move(tell)), unit_(unit), budget_(unit * budget_seconds) {}

Retries::Pause Retries::unit_from_environment() {
    const char* text = std::getenv("USER_EXPORT_RETRY_UNIT_MS");
    if (text == nullptr) return std::chrono::seconds(1);
    int ms = 0;
    const auto [end, ec] = std::from_chars(text, text + std::strlen(text), ms);
    // from_chars stops at the first character that is no digit, so "12x" fails on the end check;
    // an empty or overflowing text fails on ec. Zero is accepted and means no waiting.
    if (ec != std::errc() || *end != '\0' || ms < 0) return std::chrono::seconds(1);
    return Pause(ms);
}

bool Retries::may_pass(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const cloud::RenewalFailed& e) {
        return e.passing();
    } catch (const cloud::HttpError& e) {
        return transient_status(e.status());
    } catch (const cloud::ConnectionError&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<Retries::Pause> Retries::pause_before(const std::exception_ptr& failure, int retry) {
    // The range check also keeps the shift below from going negative.
    if (retry < 1 || retry > kMostRetries || !may_pass(failure)) return std::nullopt;
    Pause pause = unit_ * (1 << (retry - 1));  // 1, 2, 4
    try {
        std::rethrow_exception(failure);
    } catch (const cloud::HttpError& e) {
        // The asked time replaces the doubling pause, whatever the try: 20 asked before try 3
        // gives 20 units, not 4.
        if (const auto asked = asked_pause(e)) pause = unit_ * asked->count();
    } catch (...) {
    }
    // A pause that exactly fills the budget still passes: after 596 of 600 units, 4 is granted and
    // 5 refused.
    if (waited_ + pause > budget_) {
        if (!told_budget_used_ && tell_) {
            tell_(QStringLiteral("Keine weiteren Wiederholungen in diesem Lauf: die Wartezeit dafür (%1 min) ist "
                                 "aufgebraucht.")
                      .arg(kRetryWaitBudgetSeconds / 60));
        }
        told_budget_used_ = true;
        return std::nullopt;
    }
    return pause;
}

// Rounds the shown seconds up; a unit of zero shows 0 instead of dividing by it.
void Retries::announce_and_wait(const QString& what, const std::exception_ptr& failure, int retry, Pause pause) {
    // In the seconds of the real pauses, whatever the unit.
    const long long seconds = unit_.count() > 0 ? (pause.count() + unit_.count() - 1) / unit_.count() : 0;
    if (tell_) {
        tell_(QStringLiteral("Wiederholung %1/%2 in %3 s – %4: %5")
                  .arg(QString::number(retry), QString::number(kMostRetries), QString::number(seconds), what,
                       exception_text(failure, kMaxNoteChars)));
    }
    waited_ += pause;
    std::this_thread::sleep_for(pause);
}

}  // namespace user_export::batch
