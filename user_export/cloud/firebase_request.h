#pragma once
// One JSON request to a service's REST interface. Every call blocks until its reply is
// read and raises ServiceError or HttpError.

#include <optional>
#include <string>

#include "cloud/cloud_error.h"
#include "cloud/http_transfer.h"
#include "cloud/reply_json.h"

namespace cloud {

// Waits of sign-in and project listing, which the services do not bound themselves.
inline constexpr int kRequestTimeoutSeconds = 30;

// One JSON request: POST with `data` as body when it is a non-empty object, GET otherwise;
// "Content-Type: application/json" always, "Authorization: Bearer" with a non-empty token.
json firebase_request(const std::string& url, const std::optional<json>& data = std::nullopt,
                      const std::optional<std::string>& token = std::nullopt,
                      int timeout_seconds = kRequestTimeoutSeconds);

// The same request as a GET, its reply's text returned unread, cut off above
// `max_body_bytes`.
std::string firebase_request_text(const std::string& url, const std::string& token,
                                  int timeout_seconds = kRequestTimeoutSeconds,
                                  std::size_t max_body_bytes = kMaxJsonReplyBytes);

}  // namespace cloud
