/*
 * Checks the German wording of failures in two places, the sign-in and a status line, against a
 * table of exception kinds. Each error is handed over as a plain std::exception, so the wording
 * depends on the kind found at run time. The remaining tests cover the shared prefix and the form
 * of sign_in_failure that takes the caller's message in place of the error's own.
 */
#include "core/failure_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "cloud/cancellation.h"
#include "cloud/cloud_error.h"
#include "cloud/session.h"
#include "qstring_printer.h"

namespace user_export {
namespace {

struct Case {
    const char* what;
    // Held through the base class so that one table can mix the kinds. A shared pointer can be
    // copied, which filling a vector from a braced list requires.
    std::shared_ptr<std::exception> error;
    QString sign_in;
    QString status;
    // Rows may leave this out. Only the expired session sets it to false, because its status line
    // asks for a new sign-in and carries no "Fehler: " prefix.
    bool status_is_failure = true;
};

// Each kind of failure, with what the sign-in card (and the batch) and a status line say.
std::vector<Case> cases() {
    // A refusal's message is shown bare at sign-in but with the prefix in a status line, so both
    // expected texts are made from this one string.
    const QString refusal = QStringLiteral("Benutzername oder Passwort falsch.");
    return {
        {"refusal", std::make_shared<cloud::ServiceRefusal>(400, "{}", refusal.toStdString()), refusal,
         "Fehler: " + refusal},
        {"cancelled", std::make_shared<cloud::Cancelled>(), QStringLiteral("Abgebrochen."),
         QStringLiteral("Fehler: Abgebrochen.")},
        {"error status", std::make_shared<cloud::HttpError>(503, "busy"),
         QStringLiteral("Fehler: HTTP-Fehler 503: Dienst nicht verfügbar"),
         QStringLiteral("Fehler: HTTP-Fehler 503: Dienst nicht verfügbar")},
        {"no connection", std::make_shared<cloud::ConnectionError>("Keine Verbindung"),
         QStringLiteral("Verbindungsfehler: Keine Verbindung"), QStringLiteral("Fehler: Keine Verbindung")},
        {"reply too large", std::make_shared<cloud::ReplyTooLarge>("Antwort zu groß"),
         QStringLiteral("Verbindungsfehler: Antwort zu groß"), QStringLiteral("Fehler: Antwort zu groß")},
        {"session expired", std::make_shared<cloud::SessionExpired>(),
         QStringLiteral("Verbindungsfehler: Sitzung abgelaufen – bitte neu anmelden."),
         QStringLiteral("Sitzung abgelaufen – bitte neu anmelden."), false},
        {"renewal failed", std::make_shared<cloud::RenewalFailed>("Zeitüberschreitung"),
         QStringLiteral("Verbindungsfehler: Der Anmeldedienst hat die Sitzung nicht verlängert: Zeitüberschreitung"),
         QStringLiteral("Fehler: Der Anmeldedienst hat die Sitzung nicht verlängert: Zeitüberschreitung")},
        {"other", std::make_shared<std::runtime_error>("kaputt"), QStringLiteral("Verbindungsfehler: kaputt"),
         QStringLiteral("Fehler: kaputt")},
    };
}

TEST(FailureText, EachKindWordedAsBothProgramsShowIt) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sign_in_failure(*c.error), c.sign_in);
        EXPECT_EQ(status_failure(*c.error), c.status);
        // The combined form must agree with status_failure on the text and add whether it counts
        // as a failure.
        EXPECT_EQ(status_line(*c.error), (StatusLine{c.status, c.status_is_failure}));
    }
}

TEST(FailureText, OnePrefixForEveryFailure) {
    EXPECT_EQ(failure_line(QStringLiteral("kaputt")), QStringLiteral("Fehler: kaputt"));
    // The message is taken as it is, "%1" included.
    EXPECT_EQ(failure_line(QStringLiteral("%1 und %2")), QStringLiteral("Fehler: %1 und %2"));
    // An empty message still gives the prefix, with its trailing blank.
    EXPECT_EQ(failure_line(QString()), QStringLiteral("Fehler: "));
}

TEST(FailureText, SignInWordingAroundTheCallersMessage) {
    const cloud::HttpError status(401, "");
    // The given text replaces the whole message, "HTTP-Fehler 401" included, while the kind of
    // error still picks the prefix: "Fehler: " here, none for a refusal and "Verbindungsfehler: "
    // for a broken connection.
    EXPECT_EQ(sign_in_failure(status, QStringLiteral("gekürzt…")), QStringLiteral("Fehler: gekürzt…"));
    const cloud::ServiceRefusal refusal(400, "", "lang");
    EXPECT_EQ(sign_in_failure(refusal, QStringLiteral("la…")), QStringLiteral("la…"));
    const cloud::ConnectionError broken("weg");
    EXPECT_EQ(sign_in_failure(broken, QStringLiteral("w…")), QStringLiteral("Verbindungsfehler: w…"));
}

}  // namespace
}  // namespace user_export
