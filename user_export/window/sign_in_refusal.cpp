/*
 * Matches the service's code by exact, case-sensitive comparison; a code with anything appended
 * falls through to the last line, which quotes it unchanged.
 */
#include "window/sign_in_refusal.h"

namespace user_export {

QString refusal_text(const std::string& code) {
    if (code == "INVALID_LOGIN_CREDENTIALS") return QStringLiteral("Benutzername oder Passwort falsch.");
    if (code == "TOO_MANY_ATTEMPTS_TRY_LATER") return QStringLiteral("Zu viele Versuche — bitte kurz warten.");
    if (code == "USER_DISABLED") return QStringLiteral("Account deaktiviert.");
    return QStringLiteral("Fehler: %1").arg(QString::fromStdString(code));
}

}  // namespace user_export
