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

// The service answered with a status outside 200-299.
class HttpError : public ServiceError {
public:
    HttpError(long status, std::string body);
    long status() const { return status_; }
    const std::string& body() const { return body_; }  // bytes as sent

protected:
    HttpError(long status, std::string body, const std::string& message);

private:
    long status_;
    std::string body_;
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
