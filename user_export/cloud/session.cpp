#include "cloud/session.h"

#include <algorithm>
#include <utility>

#include "cloud/cancellation.h"
#include "cloud/firebase_request.h"
#include "cloud/http_transfer.h"
#include "cloud/reply_json.h"
#include "cloud/service_refusal.h"
#include "cloud/url_target.h"

namespace cloud {
namespace {

using Clock = std::chrono::steady_clock;

// How long a token holds before it must be renewed. Renewing some time ahead leaves
// room for the request that is about to use it; a short-lived token (tests use seconds)
// keeps most of its life.
std::chrono::milliseconds renewal_margin(std::chrono::seconds lifetime) {
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(60), std::chrono::milliseconds(lifetime) / 4);
}

// What a moment later may be gone: no connection or a broken one, a service that asks
// for a pause or fails itself.
bool is_passing_failure(const std::exception& e) {
    if (dynamic_cast<const ConnectionError*>(&e) != nullptr) return true;
    const auto* http = dynamic_cast<const HttpError*>(&e);
    return http != nullptr && (http->status() == 429 || (http->status() >= 500 && http->status() <= 599));
}

}  // namespace

SignIn renew_id_token(const CloudSettings& settings, const std::string& refresh_token) {
    HttpRequest request;
    request.method = "POST";
    request.url = settings.TOKEN_URL();
    request.timeout_seconds = kRequestTimeoutSeconds;
    request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    request.body = "grant_type=refresh_token&refresh_token=" + percent_encode(refresh_token);
    HttpResponse response = perform(std::move(request));
    if (response.status < 200 || response.status > 299) {
        // A key or set-up the service does not accept, or a pause it asks for, is no end
        // of the session: signing in again would not help.
        auto known = known_refusal(RefusingService::renewal, response.status, response.body);
        if (known && (!known->setting().empty() || refusal_code(response.body) == "TOO_MANY_ATTEMPTS_TRY_LATER")) {
            throw std::move(*known);
        }
        // Every other refusal means the same to the user: the refresh token is no good any
        // more (TOKEN_EXPIRED, USER_DISABLED, USER_NOT_FOUND, INVALID_REFRESH_TOKEN, ...).
        if (response.status == 400 || response.status == 401 || response.status == 403) throw SessionExpired();
        throw_refusal(RefusingService::renewal, response.status, std::move(response.body));
    }
    const json reply = parse_reply_json(response.body);
    require_object(reply);
    SignIn renewed;
    renewed.uid = text_member(reply, "user_id");
    renewed.token = text_member(reply, "id_token");
    renewed.refresh_token = text_member(reply, "refresh_token");
    renewed.lifetime = token_lifetime(reply, "expires_in");
    return renewed;
}

Session::Session(CloudSettings settings, SignIn signed_in)
    : settings_(std::move(settings)),
      uid_(std::move(signed_in.uid)),
      id_token_(std::move(signed_in.token)),
      refresh_token_(std::move(signed_in.refresh_token)),
      lifetime_(signed_in.lifetime),
      // Counted from now, a little after the service started it: on the safe side.
      expires_at_(Clock::now() + signed_in.lifetime) {}

std::string Session::id_token() {
    std::lock_guard lock(mutex_);
    if (expired_) throw SessionExpired();
    if (!refresh_token_.empty() && Clock::now() + renewal_margin(lifetime_) >= expires_at_) renew_locked();
    return id_token_;
}

void Session::begin_operation() {
    std::lock_guard lock(mutex_);
    renewal_failure_.reset();
}

std::optional<std::string> Session::renewed_after_refusal(const std::string& refused) {
    std::lock_guard lock(mutex_);
    if (expired_) throw SessionExpired();
    if (refresh_token_.empty()) return std::nullopt;
    // Several requests refused with the same token renew it once.
    if (id_token_ == refused) renew_locked();
    return id_token_;
}

void Session::renew_now() {
    std::lock_guard lock(mutex_);
    if (expired_) throw SessionExpired();
    if (refresh_token_.empty()) return;
    renewal_failure_.reset();
    renew_locked();
}

std::exception_ptr Session::failure() const {
    std::lock_guard lock(mutex_);
    if (expired_) return std::make_exception_ptr(SessionExpired());
    if (renewal_failure_) return std::make_exception_ptr(RenewalFailed(*renewal_failure_, renewal_failure_passing_));
    return nullptr;
}

std::string Session::current_id_token() const {
    std::lock_guard lock(mutex_);
    return id_token_;
}

// Under the lock: whoever needs the token meanwhile waits for this one renewal.
void Session::renew_locked() {
    if (renewal_failure_) throw RenewalFailed(*renewal_failure_, renewal_failure_passing_);
    const auto started = Clock::now();
    SignIn renewed;
    try {
        renewed = renew_id_token(settings_, refresh_token_);
    } catch (const SessionExpired&) {
        expired_ = true;
        refresh_token_.clear();
        throw;
    } catch (const Cancelled&) {
        throw;  // the user's doing, not the service's
    } catch (const ServiceRefusal&) {
        throw;  // a key or set-up refused, already in words that say what to do
    } catch (const std::exception& e) {
        renewal_failure_ = e.what();
        renewal_failure_passing_ = is_passing_failure(e);
        throw RenewalFailed(*renewal_failure_, renewal_failure_passing_);
    }
    // A token for someone else would read and write under the wrong user.
    if (renewed.uid != uid_) {
        expired_ = true;
        refresh_token_.clear();
        throw SessionExpired();
    }
    id_token_ = std::move(renewed.token);
    refresh_token_ = std::move(renewed.refresh_token);
    lifetime_ = renewed.lifetime;
    expires_at_ = started + renewed.lifetime;
}

}  // namespace cloud
