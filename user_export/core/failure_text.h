#pragma once
// How both programs word a failure: in the window's status line and sign-in card, on the
// batch's standard error.

#include <QString>
#include <exception>

namespace user_export {

// "Fehler: {e}"; a session whose renewal was refused gets its request to sign in again
// on its own.
QString status_failure(const std::exception& e);

// A failed sign-in: a refusal of the service in the program's own words as they are, a
// cancelled one as "Abgebrochen.", an error status as "Fehler: {e}", anything else as
// "Verbindungsfehler: {e}".
QString sign_in_failure(const std::exception& e);

// The same around `message`, e's text as the caller shows it (the batch bounds it and
// replaces control characters).
QString sign_in_failure(const std::exception& e, const QString& message);

}  // namespace user_export
