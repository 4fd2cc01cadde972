#pragma once
// The line shown for a refused sign-in's message code.

#include <QString>
#include <string>

namespace user_export {

// Its own line for three codes, "Fehler: {code}" for any other.
QString refusal_text(const std::string& code);

}  // namespace user_export
