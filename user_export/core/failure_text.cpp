/*
 * Turns exceptions into the German texts shown to the user, choosing the wording by the
 * exception's dynamic type. status_line serves general messages and sign_in_failure the sign-in,
 * while exception_text gives the bare message through plain_text with a length limit.
 */
#include "core/failure_text.h"

#include "cloud/cancellation.h"
#include "cloud/cloud_error.h"
#include "cloud/session.h"

namespace user_export {

QString failure_line(const QString& message) { return QStringLiteral("Fehler: %1").arg(message); }

StatusLine status_line(const std::exception& e) {
    const QString message = QString::fromStdString(e.what());
    // An expired session keeps its own wording, without "Fehler: ", and the flag false.
    if (dynamic_cast<const cloud::SessionExpired*>(&e) != nullptr) return {message, false};
    return {failure_line(message), true};
}

QString status_failure(const std::exception& e) { return status_line(e).text; }

QString sign_in_failure(const std::exception& e) { return sign_in_failure(e, QString::fromStdString(e.what())); }

// The type of `e` picks the prefix and `message` supplies the words, so a caller can show a text
// other than what().
QString sign_in_failure(const std::exception& e, const QString& message) {
    // A refusal is a kind of error status, and a cancellation of connection failure: the
    // narrower kinds first.
    if (dynamic_cast<const cloud::ServiceRefusal*>(&e) != nullptr) return message;
    if (dynamic_cast<const cloud::Cancelled*>(&e) != nullptr) return message;
    if (dynamic_cast<const cloud::HttpError*>(&e) != nullptr) return failure_line(message);
    // Whatever matched none of the types above is worded as a connection failure.
    return QStringLiteral("Verbindungsfehler: %1").arg(message);
}

QString exception_text(const std::exception& e, qsizetype max_chars) {
    return plain_text(QString::fromStdString(e.what()), max_chars);
}

QString exception_text(const std::exception_ptr& thrown, qsizetype max_chars) {
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered first.
    if (!thrown) return QStringLiteral("Fehler");
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return exception_text(e, max_chars);
    } catch (...) {
        return QStringLiteral("Fehler");
    }
}

}  // namespace user_export
