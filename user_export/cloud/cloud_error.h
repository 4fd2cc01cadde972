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

// A reply was cut off because it held more than the request's cap.
class ReplyTooLarge : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// The service answered with a status outside 200-299.
class HttpError : public ServiceError {
public:
    HttpError(long status, std::string body);
    long status() const { return status_; }
    const std::string& body() const { return body_; }  // bytes as sent

private:
    long status_;
    std::string body_;
};

}  // namespace cloud
