/*
 * Builds the messages and contents of the HTTP failure classes. The public HttpError constructor
 * words the message from the status, the protected one takes a text worded by the caller, and both
 * keep status and body for whoever catches the error.
 */
#include "cloud/cloud_error.h"

#include <utility>

namespace cloud {
namespace {

const char* reason_text(long status) {
    switch (status) {
        case 400: return "Ungültige Anfrage";
        case 401: return "Nicht autorisiert";
        case 403: return "Zugriff verweigert";
        case 404: return "Nicht gefunden";
        case 408: return "Zeitüberschreitung der Anfrage";
        case 429: return "Zu viele Anfragen";
        case 500: return "Interner Serverfehler";
        case 502: return "Fehlerhaftes Gateway";
        case 503: return "Dienst nicht verfügbar";
        case 504: return "Zeitüberschreitung am Gateway";
        default: return nullptr;
    }
}

// 404 gives "HTTP-Fehler 404: Nicht gefunden"; 418 has no reason in the list and gives just
// "HTTP-Fehler 418".
std::string http_message(long status) {
    std::string text = "HTTP-Fehler " + std::to_string(status);
    if (const char* reason = reason_text(status)) {
        text += ": ";
        text += reason;
    }
    return text;
}

}  // namespace

HttpError::HttpError(long status, std::string body, std::string retry_after)
    : ServiceError(http_message(status)),
      status_(status),
      body_(std::move(body)),
      retry_after_(std::move(retry_after)) {}

HttpError::HttpError(long status, std::string body, std::string retry_after, const std::string& message)
    : ServiceError(message), status_(status), body_(std::move(body)), retry_after_(std::move(retry_after)) {}

// The empty third argument leaves retry_after() empty for every refusal.
ServiceRefusal::ServiceRefusal(long status, std::string body, const std::string& message, std::string setting)
    : HttpError(status, std::move(body), {}, message), setting_(std::move(setting)) {}

}  // namespace cloud
