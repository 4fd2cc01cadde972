#include "batch/retry.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/progress.h"
#include "cloud/cloud_error.h"

namespace user_export::batch {
namespace {

constexpr int kLongestRetryAfterSeconds = 30;

bool transient_status(long status) {
    return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

// Retry-After in seconds; its other form, a date, counts as absent.
std::optional<int> retry_after_seconds(const std::string& value) {
    long long seconds = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || seconds < 0) {
        return ec == std::errc::result_out_of_range ? std::optional<int>(kLongestRetryAfterSeconds) : std::nullopt;
    }
    return int(std::min<long long>(seconds, kLongestRetryAfterSeconds));
}

QString failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return plain_text(QString::fromStdString(e.what()), 300);
    } catch (...) {
        return QStringLiteral("Fehler");
    }
}

}  // namespace

Retries::Retries(std::function<void(const QString&)> tell, Pause unit) : tell_(std::move(tell)), unit_(unit) {}

Retries::Pause Retries::unit_from_environment() {
    const char* text = std::getenv("USER_EXPORT_RETRY_UNIT_MS");
    if (text == nullptr) return std::chrono::seconds(1);
    int ms = 0;
    const auto [end, ec] = std::from_chars(text, text + std::strlen(text), ms);
    if (ec != std::errc() || *end != '\0' || ms < 0) return std::chrono::seconds(1);
    return Pause(ms);
}

std::optional<Retries::Pause> Retries::pause_before(const std::exception_ptr& failure, int retry) const {
    if (retry < 1 || retry > kMostRetries || !failure) return std::nullopt;
    const int doubling_seconds = 1 << (retry - 1);  // 1, 2, 4
    try {
        std::rethrow_exception(failure);
    } catch (const cloud::HttpError& e) {
        if (!transient_status(e.status())) return std::nullopt;
        if (e.status() == 429) {
            if (const auto asked = retry_after_seconds(e.retry_after())) return unit_ * *asked;
        }
        return unit_ * doubling_seconds;
    } catch (const cloud::ConnectionError&) {
        return unit_ * doubling_seconds;
    } catch (...) {
        return std::nullopt;
    }
}

void Retries::announce_and_wait(const QString& what, const std::exception_ptr& failure, int retry, Pause pause) const {
    // In the seconds of the real pauses, whatever the unit.
    const long long seconds = unit_.count() > 0 ? (pause.count() + unit_.count() - 1) / unit_.count() : 0;
    if (tell_) {
        tell_(QStringLiteral("Wiederholung %1/%2 in %3 s – %4: %5")
                  .arg(retry)
                  .arg(kMostRetries)
                  .arg(seconds)
                  .arg(what, failure_text(failure)));
    }
    std::this_thread::sleep_for(pause);
}

}  // namespace user_export::batch
