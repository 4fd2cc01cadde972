#pragma once
// How both programs word a failure: in the window's status line and sign-in card, on the
// batch's standard error.

#include <QString>
#include <exception>

#include "core/outside_text.h"

namespace user_export {

// "Fehler: {message}": how every line that reports a failure begins.
QString failure_line(const QString& message);

// A text for the window's status line, and whether it reports a failure: the next choice
// of a project takes such a line away, since it says nothing about that project.
struct StatusLine {
    QString text;
    bool failure = false;

    bool operator==(const StatusLine&) const = default;
};

// "Fehler: {e}"; a session whose renewal was refused gets its request to sign in again
// on its own, which no choice of a project takes away.
StatusLine status_line(const std::exception& e);

// The text of status_line(e).
QString status_failure(const std::exception& e);

// A failed sign-in: a refusal of the service in the program's own words as they are, a
// cancelled one as "Abgebrochen.", an error status as "Fehler: {e}", anything else as
// "Verbindungsfehler: {e}".
QString sign_in_failure(const std::exception& e);

// The same around `message`, e's text as the caller shows it (the batch bounds it and
// replaces control characters).
QString sign_in_failure(const std::exception& e, const QString& message);

// What was thrown, as plain text of at most `max_chars` characters (see plain_text);
// "Fehler" for something that is no std::exception.
QString exception_text(const std::exception_ptr& thrown, qsizetype max_chars = kMaxFailureChars);
QString exception_text(const std::exception& e, qsizetype max_chars = kMaxFailureChars);

}  // namespace user_export
