#pragma once
// How a handler words a failure in the status line.

#include <QString>
#include <exception>

#include "cloud/session.h"

namespace user_export {

// "Fehler: {e}"; a session whose renewal was refused gets its request to sign in again
// on its own.
inline QString status_failure(const std::exception& e) {
    const QString message = QString::fromStdString(e.what());
    if (dynamic_cast<const cloud::SessionExpired*>(&e) != nullptr) return message;
    return QStringLiteral("Fehler: %1").arg(message);
}

}  // namespace user_export
