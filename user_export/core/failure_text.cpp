#include "core/failure_text.h"

#include "cloud/cancellation.h"
#include "cloud/cloud_error.h"
#include "cloud/session.h"

namespace user_export {

QString status_failure(const std::exception& e) {
    const QString message = QString::fromStdString(e.what());
    if (dynamic_cast<const cloud::SessionExpired*>(&e) != nullptr) return message;
    return QStringLiteral("Fehler: %1").arg(message);
}

QString sign_in_failure(const std::exception& e) { return sign_in_failure(e, QString::fromStdString(e.what())); }

QString sign_in_failure(const std::exception& e, const QString& message) {
    // A refusal is a kind of error status, and a cancellation of connection failure: the
    // narrower kinds first.
    if (dynamic_cast<const cloud::ServiceRefusal*>(&e) != nullptr) return message;
    if (dynamic_cast<const cloud::Cancelled*>(&e) != nullptr) return message;
    if (dynamic_cast<const cloud::HttpError*>(&e) != nullptr) return QStringLiteral("Fehler: %1").arg(message);
    return QStringLiteral("Verbindungsfehler: %1").arg(message);
}

}  // namespace user_export
