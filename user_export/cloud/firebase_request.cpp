/*
 * Builds an HttpRequest, runs it through the blocking perform() and hands back the reply as raw
 * text or parsed JSON. Both functions treat a status outside 200-299 as an HttpError carrying the
 * status, body and Retry-After value, while a transfer without a reply already throws inside
 * perform().
 */
#include "cloud/firebase_request.h"

#include "cloud/http_transfer.h"
#include "cloud/json_body.h"
#include "cloud/reply_json.h"

namespace cloud {

std::string firebase_request_text(const std::string& url, const std::string& token, int timeout_seconds,
                                  std::size_t max_body_bytes) {
    HttpRequest request;
    request.url = url;
    request.timeout_seconds = timeout_seconds;
    request.max_body_bytes = max_body_bytes;
    request.headers.push_back("Content-Type: application/json");
    if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);
    HttpResponse response = perform(std::move(request));
    // The transfer follows no redirects, so a 302 ends here as an error too.
    if (response.status < 200 || response.status > 299) {
        throw HttpError(response.status, std::move(response.body), std::move(response.retry_after));
    }
    // A member is not moved implicitly on return; without std::move a large listing page would be
    // copied.
    return std::move(response.body);
}

json firebase_request(const std::string& url, const std::optional<json>& data, const std::optional<std::string>& token,
                      int timeout_seconds) {
    HttpRequest request;
    request.url = url;
    request.timeout_seconds = timeout_seconds;
    request.headers.push_back("Content-Type: application/json");
    if (token && !token->empty()) request.headers.push_back("Authorization: Bearer " + *token);
    // The body alone decides the method: an absent or empty map makes a GET.
    if (data && !data->empty()) {
        request.method = "POST";
        request.body = write_json_body(*data);
    }
    HttpResponse response = perform(std::move(request));
    if (response.status < 200 || response.status > 299) {
        throw HttpError(response.status, std::move(response.body), std::move(response.retry_after));
    }
    // Parsed only after the status check, so a refusal whose body is not JSON still surfaces as
    // HttpError with its status.
    return parse_reply_json(response.body);
}

}  // namespace cloud
