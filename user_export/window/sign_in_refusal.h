#pragma once
// Reading a refused sign-in: the message code in its body and the line shown for it.

#include <QString>
#include <optional>
#include <string>

namespace user_export {

// The code of a body {"error": {"message": CODE}}, or none when the body does not have
// that shape; the caller then shows the failure's own message text.
std::optional<QString> refusal_code(const std::string& body);

// Its own line for three codes, "Fehler: {code}" for any other.
QString refusal_text(const QString& code);

}  // namespace user_export
