#pragma once
// A signed-in session: the user ID and the ID token that authorises every request,
// renewed through the secure-token service before it runs out and once after a
// request was refused with 401. The refresh token lives here, in memory, and nowhere
// else; dropping the session drops it. Usable from several threads at once.

#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

#include "cloud/cloud_error.h"
#include "cloud/cloud_settings.h"

namespace cloud {

// What a sign-in or a renewal gives.
struct SignIn {
    std::string uid;
    std::string token;          // the ID token
    std::string refresh_token;  // empty: the ID token cannot be renewed
    std::chrono::seconds lifetime{3600};
};

inline constexpr const char* kSessionExpiredText = "Sitzung abgelaufen – bitte neu anmelden.";

// The session cannot authorise requests any more: the operation under way ends.
class SessionFailure : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// The secure-token service refused to renew the ID token (account disabled or deleted,
// refresh token revoked or expired): only a new sign-in helps.
class SessionExpired : public SessionFailure {
public:
    SessionExpired() : SessionFailure(kSessionExpiredText) {}
};

// The renewal failed without a refusal (no connection, a time-out, an error status): the
// sign-in service is named, so that the failure is not taken for one of the request
// that needed the token. The next operation may try again.
class RenewalFailed : public SessionFailure {
public:
    // `passing`: no connection, a time-out or a 429/5xx, which may be gone a moment later.
    explicit RenewalFailed(const std::string& cause, bool passing = false)
        : SessionFailure("Der Anmeldedienst hat die Sitzung nicht verlängert: " + cause), passing_(passing) {}
    bool passing() const { return passing_; }

private:
    bool passing_;
};

// POST {token_endpoint}/v1/token?key={API_KEY} with grant_type=refresh_token. Throws
// SessionExpired when the service refuses the refresh token, ServiceError or HttpError
// for every other failure.
SignIn renew_id_token(const CloudSettings& settings, const std::string& refresh_token);

class Session {
public:
    Session(CloudSettings settings, SignIn signed_in);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& uid() const { return uid_; }
    const CloudSettings& settings() const { return settings_; }

    // The ID token to send now, renewed first when it runs out soon.
    std::string id_token();
    // A token to repeat a request with that the service refused with 401 although it
    // carried `refused`: renewed, unless another request has renewed it since. None when
    // this session cannot renew (no refresh token): the refusal stands.
    std::optional<std::string> renewed_after_refusal(const std::string& refused);
    // The ID token as it is, without renewing it.
    std::string current_id_token() const;
    // Starts an operation (a listing, the photos of a strip or a download): a renewal
    // that failed in the operation before may be tried again. Within one operation a
    // failed renewal is tried once; every later need of it fails at once the same way.
    void begin_operation();
    // Tries the renewal again now, in an operation of its own: after one that failed for a
    // passing reason (RenewalFailed::passing). Throws as the renewal does.
    void renew_now();
    // Why nothing more can be asked for in this operation: the renewal was refused
    // (SessionExpired) or failed (RenewalFailed). Null while the session holds.
    std::exception_ptr failure() const;

private:
    void renew_locked();

    const CloudSettings settings_;
    const std::string uid_;
    mutable std::mutex mutex_;
    std::string id_token_;
    std::string refresh_token_;
    std::chrono::seconds lifetime_;
    std::chrono::steady_clock::time_point expires_at_;
    bool expired_ = false;                        // renewal was refused: every later use fails at once
    std::optional<std::string> renewal_failure_;  // why renewal failed in this operation
    bool renewal_failure_passing_ = false;
};

// Runs `call` with the session's ID token; when the service answers 401, renews the
// token once and runs `call` once more.
template <class Call>
auto with_renewal(Session& session, Call&& call) -> decltype(call(std::string())) {
    std::string token = session.id_token();
    std::optional<std::string> renewed;
    try {
        return call(token);
    } catch (const HttpError& e) {
        if (e.status() != 401) throw;
        renewed = session.renewed_after_refusal(token);
        if (!renewed) throw;
    }
    return call(*renewed);
}

}  // namespace cloud
