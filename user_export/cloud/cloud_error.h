#pragma once
// The two failure kinds of every service call.

#include <stdexcept>
#include <string>

namespace cloud {

// Anything but an error status: no connection, a broken or timed-out transfer,
// a reply that cannot be read or lacks a needed member. The message is German.
class ServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No reply, because the connection could not be made, broke off or timed out: a failure
// that may be gone a moment later.
class ConnectionError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// A reply was cut off because it held more than the request's cap.
class ReplyTooLarge : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// The service answered with a status outside 200-299.
class HttpError : public ServiceError {
public:
    HttpError(long status, std::string body, std::string retry_after = {});
    long status() const { return status_; }
    const std::string& body() const { return body_; }  // bytes as sent
    // The reply's "Retry-After" header as sent, empty without one.
    const std::string& retry_after() const { return retry_after_; }

protected:
    HttpError(long status, std::string body, std::string retry_after, const std::string& message);

private:
    long status_;
    std::string body_;
    std::string retry_after_;
};

// A refusal worded for the user: what the service refused and what to do about it.
// `setting()` names the setting to check ("project_id", "api_key"), empty when the
// remedy lies elsewhere.
class ServiceRefusal : public HttpError {
public:
    ServiceRefusal(long status, std::string body, const std::string& message, std::string setting = {});
    const std::string& setting() const { return setting_; }

private:
    std::string setting_;
};

}  // namespace cloud
