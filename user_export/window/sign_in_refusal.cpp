#include "window/sign_in_refusal.h"

#include <nlohmann/json.hpp>

namespace user_export {

std::optional<QString> refusal_code(const std::string& body) {
    const auto parsed = nlohmann::ordered_json::parse(body, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    const auto error = parsed.find("error");
    if (error == parsed.end() || !error->is_object()) return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || message->is_null() || message->is_structured()) return std::nullopt;
    if (message->is_string()) return QString::fromStdString(message->get<std::string>());
    return QString::fromStdString(message->dump());
}

QString refusal_text(const QString& code) {
    if (code == QLatin1String("INVALID_LOGIN_CREDENTIALS")) return QStringLiteral("Benutzername oder Passwort falsch.");
    if (code == QLatin1String("TOO_MANY_ATTEMPTS_TRY_LATER")) return QStringLiteral("Zu viele Versuche — bitte kurz warten.");
    if (code == QLatin1String("USER_DISABLED")) return QStringLiteral("Account deaktiviert.");
    return QStringLiteral("Fehler: %1").arg(code);
}

}  // namespace user_export
