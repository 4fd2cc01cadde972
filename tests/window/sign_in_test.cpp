// Signing in against a backend_: every refusal, a success, sign-out and a second user.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QtTest>

#include "qt_test_program.h"
#include "window/preview_view.h"
#include "window_fixture.h"

using namespace testing_support;

class SignInTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;

private Q_SLOTS:
    void init() {
        backend_ = std::make_unique<Backend>();
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc()}));
        backend_->add_user("gesperrt", "uid-gesperrt", "pw", json::array(), true);
    }
    void cleanup() { backend_.reset(); }

    void refusals_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");  // 0: no injected answer
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        const QString http400 = QStringLiteral("Fehler: HTTP-Fehler 400: Ungültige Anfrage");
        QTest::newRow("wrong password") << kUser << "falsch" << 0 << ""
                                        << "Benutzername oder Passwort falsch.";
        QTest::newRow("unknown user") << "niemand"
                                      << "x" << 0 << ""
                                      << "Benutzername oder Passwort falsch.";
        QTest::newRow("disabled") << "gesperrt"
                                  << "pw" << 0 << ""
                                  << "Account deaktiviert.";
        QTest::newRow("too many attempts")
            << kUser << kPassword << 400 << R"({"error": {"code": 400, "message": "TOO_MANY_ATTEMPTS_TRY_LATER"}})"
            << "Zu viele Versuche — bitte kurz warten.";
        QTest::newRow("password sign-in switched off")
            << kUser << kPassword << 400 << R"({"error": {"code": 400, "message": "OPERATION_NOT_ALLOWED"}})"
            << "Die Anmeldung mit Passwort ist für dieses Cloud-Projekt abgeschaltet – in der Firebase-Konsole den "
               "Anbieter „E-Mail/Passwort“ einschalten.";
        QTest::newRow("password sign-in disabled in the project")
            << kUser << kPassword << 400 << R"({"error": {"code": 400, "message": "PASSWORD_LOGIN_DISABLED"}})"
            << "Die Anmeldung mit Passwort ist in den Einstellungen des Cloud-Projekts abgeschaltet – ein "
               "Administrator muss sie in der Firebase-Konsole (Authentication, Anbieter „E-Mail/Passwort“) wieder "
               "einschalten.";
        QTest::newRow("second factor asked for")
            << kUser << kPassword << 200 << R"({"localId": "uid", "mfaPendingCredential": "AAAA", "mfaInfo": []})"
            << "Für dieses Konto ist eine Anmeldung mit zweitem Faktor eingerichtet, die das Programm nicht "
               "unterstützt – ein Administrator kann den zweiten Faktor für dieses Konto abschalten.";
        QTest::newRow("other code") << kUser << kPassword << 400
                                    << R"({"error": {"code": 400, "message": "WEAK_PASSWORD"}})"
                                    << "Der Anmeldedienst lehnt die Anmeldung ab: „WEAK_PASSWORD“.";
        QTest::newRow("code with a tail")
            << kUser << kPassword << 400 << R"({"error": {"message": "USER_DISABLED : seit gestern"}})"
            << "Account deaktiviert.";
        QTest::newRow("lower-case code") << kUser << kPassword << 400 << R"({"error": {"message": "user_disabled"}})"
                                         << "Der Anmeldedienst lehnt die Anmeldung ab: „user_disabled“.";
        QTest::newRow("no error member") << kUser << kPassword << 400 << R"({"fehler": 1})" << http400;
        QTest::newRow("error without message") << kUser << kPassword << 400 << R"({"error": {"code": 400}})" << http400;
        // Bodies of the wrong shape are reported, not left standing at "Bitte warten…".
        QTest::newRow("not json") << kUser << kPassword << 400 << "<html>Bad Request</html>" << http400;
        QTest::newRow("json array") << kUser << kPassword << 400 << "[1, 2]" << http400;
        QTest::newRow("error is text") << kUser << kPassword << 400 << R"({"error": "kaputt"})" << http400;
        QTest::newRow("message is object")
            << kUser << kPassword << 400 << R"({"error": {"message": {"a": 1}}})" << http400;
        // A message that is no text is shown as it stands in the body.
        QTest::newRow("message is a number") << kUser << kPassword << 400 << R"({"error": {"message": 42}})"
                                             << "Der Anmeldedienst lehnt die Anmeldung ab: „42“.";
        QTest::newRow("message is true") << kUser << kPassword << 400 << R"({"error": {"message": true}})"
                                         << "Der Anmeldedienst lehnt die Anmeldung ab: „true“.";
        // Without a code, the failure's own text: every status that has a German name, and
        // one that has none.
        const std::pair<int, const char*> statuses[] = {
            {401, "HTTP-Fehler 401: Nicht autorisiert"},
            {403, "HTTP-Fehler 403: Zugriff verweigert"},
            {404, "HTTP-Fehler 404: Nicht gefunden"},
            {408, "HTTP-Fehler 408: Zeitüberschreitung der Anfrage"},
            {429, "HTTP-Fehler 429: Zu viele Anfragen"},
            {500, "HTTP-Fehler 500: Interner Serverfehler"},
            {502, "HTTP-Fehler 502: Fehlerhaftes Gateway"},
            {503, "HTTP-Fehler 503: Dienst nicht verfügbar"},
            {504, "HTTP-Fehler 504: Zeitüberschreitung am Gateway"},
            {418, "HTTP-Fehler 418"},
        };
        for (const auto& [status, text] : statuses) {
            QTest::addRow("status %d without a code", status) << kUser << kPassword << status << R"({"fehler": 1})"
                                                              << QStringLiteral("Fehler: ") + QString::fromUtf8(text);
        }
    }
    void refusals() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        if (status != 0) {
            backend_->server.add_fault({{"path", "/v1/accounts:signInWithPassword"},
                                        {"times", 1},
                                        {"status", status},
                                        {"body", body.toStdString()}});
        }
        auto w = open_window(*backend_);
        sign_in(*w->app, user, password);
        QCOMPARE(named<QLabel>(*w->app, "sign_in_message")->text(), message);
        QVERIFY(named<QFrame>(*w->app, "sign_in_card")->isVisible());
        QVERIFY(!named<QFrame>(*w->app, "main_screen")->isVisible());
        QVERIFY(nobody_signed_in(*w->app));
        QCOMPARE(named<QLineEdit>(*w->app, "user")->text(), user);
        QCOMPARE(named<QLineEdit>(*w->app, "password")->text(), password);
    }

    // The devserver's own refusal of a wrong key, as the real service words it in English.
    void wrong_api_key_names_the_setting() {
        cloud::CloudSettings settings = backend_->server.settings();
        settings.API_KEY = "AIzaFalscherSchluessel";
        auto w = open_window(settings);
        sign_in(*w->app, kUser, kPassword);
        QCOMPARE(named<QLabel>(*w->app, "sign_in_message")->text(),
                 QStringLiteral("Der API-Schlüssel wird nicht angenommen – Einstellung api_key prüfen."));
        QVERIFY(!signed_in_state(*w->app).session());
    }

    void success_shows_the_main_screen() {
        auto w = open_window(*backend_);
        // The name as typed, blanks and capitals kept; the account is found all the same.
        const QString typed = QStringLiteral("  MessTrupp2 ");
        sign_in(*w->app, typed, QString::fromLatin1(kPassword));
        QVERIFY(named<QFrame>(*w->app, "main_screen")->isVisible());
        QVERIFY(!named<QFrame>(*w->app, "sign_in_card")->isVisible());
        QCOMPARE(named<QLabel>(*w->app, "signed_in_as")->text(), QStringLiteral("Angemeldet als:   MessTrupp2 "));
        QCOMPARE(signed_in_state(*w->app).username(), typed);
        QCOMPARE(signed_in_state(*w->app).uid(), QString::fromLatin1(kUid));
        QVERIFY(!signed_in_state(*w->app).session()->current_id_token().empty());
        QCOMPARE(named<QLabel>(*w->app, "status")->text(),
                 QStringLiteral("1 Projekt(e)  ·  2 Kontrollpunkt(e) geladen."));
        // The report names the user as typed, not the account e-mail.
        QVERIFY(named<user_export::PreviewView>(*w->app, "preview")
                    ->toPlainText()
                    .contains(QStringLiteral("Kontrollziele — Benutzer:   MessTrupp2 \n")));
    }

    // Names and passwords that read like the entries' placeholders are ordinary input.
    void placeholder_words_sign_in_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("password Passwort") << "anna"
                                           << "Passwort";
        QTest::newRow("user Benutzername") << "Benutzername"
                                           << "geheim";
    }
    void placeholder_words_sign_in() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        backend_->add_user(user.toStdString(), "uid-wortgleich", password.toStdString(),
                           json::array({project_doc("Wortgleich", {{"unit", fs_text("m")}})}));
        auto w = open_window(*backend_);
        sign_in(*w->app, user, password);
        QVERIFY2(named<QFrame>(*w->app, "main_screen")->isVisible(),
                 qPrintable(named<QLabel>(*w->app, "sign_in_message")->text()));
        QCOMPARE(signed_in_state(*w->app).username(), user);
        QCOMPARE(named<QListWidget>(*w->app, "projects")->count(), 1);
    }

    void messages_shown_whole_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("one line") << R"({"error": {"message": "KURZ"}})" << 400;
        QTest::newRow("bad gateway") << "{}" << 502;
        QTest::newRow("two lines") << R"({"error": {"message": "EIN_CODE_DER_GERADE_ZWEI_ZEILEN_FUELLT"}})" << 400;
        QTest::newRow("three lines")
            << R"({"error": {"message": "Ein langer Text des Dienstes, der auf der Karte über drei Zeilen läuft, bis zum Schluss"}})"
            << 400;
        QTest::newRow("many lines") << QStringLiteral(R"({"error": {"message": "%1"}})").arg(QString(300, 'W')) << 400;
    }
    void messages_shown_whole() {
        QFETCH(QString, body);
        QFETCH(int, status);
        auto w = open_window(*backend_);
        App& app = *w->app;
        // Each after a message of another length, so the card has to grow and shrink.
        for (const QString& before : {QStringLiteral("KURZ"), QString(200, 'M')}) {
            for (const QString& b : {QStringLiteral(R"({"error": {"message": "%1"}})").arg(before), body}) {
                backend_->server.add_fault({{"path", "/v1/accounts:signInWithPassword"},
                                            {"times", 1},
                                            {"status", b == body ? status : 400},
                                            {"body", b.toStdString()}});
                sign_in(app, kUser, kPassword);
                QCoreApplication::processEvents();
                QLabel* line = named<QLabel>(app, "sign_in_message");
                QVERIFY(line->text().startsWith(QStringLiteral("Fehler: ")) ||
                        line->text().startsWith(QStringLiteral("Der Anmeldedienst lehnt die Anmeldung ab: „")));
                QCOMPARE(line->height(), line->heightForWidth(line->width()));
                QCOMPARE(line->contentsRect().width(), 280);  // where the lines wrap
                // The whole message line lies inside the card, above its border.
                const QRect inside = named<QFrame>(app, "sign_in_card")->rect().adjusted(1, 1, -1, -1);
                QVERIFY(inside.contains(QRect(line->mapTo(named<QFrame>(app, "sign_in_card"), QPoint(0, 0)),
                                              line->size())));
                // Its text needs no more room than the line has.
                const QRect needed = line->fontMetrics().boundingRect(QRect(0, 0, 280, 10000),
                                                                      Qt::TextWordWrap | Qt::AlignLeft, line->text());
                QVERIFY2(needed.height() <= line->contentsRect().height(),
                         qPrintable(QStringLiteral("%1 > %2").arg(needed.height()).arg(line->contentsRect().height())));
            }
        }
    }

    void sign_out_and_in_as_another_user() {
        backend_->add_user("zweiter", "uid-zweiter", "pw2",
                           json::array({project_doc("Nur Zweiter", {{"unit", fs_text("cm")}})}));
        backend_->put_photo(kUid, "Halle 3", "a.jpg", jpeg(200, 100));
        auto w = open_window(*backend_, halle3_mapping());
        App& app = *w->app;
        sign_in(app, kUser, kPassword);
        QCOMPARE(strip_photos(app).size(), std::size_t{1});
        named<QComboBox>(app, "unit")->setCurrentIndex(2);
        Q_EMIT named<QComboBox>(app, "unit")->activated(2);
        named<QComboBox>(app, "format")->setCurrentIndex(1);
        Q_EMIT named<QComboBox>(app, "format")->activated(1);

        QVERIFY(!named<QLabel>(app, "project_info")->text().isEmpty() &&
                !named<QLabel>(app, "preview_info")->text().isEmpty());
        QVERIFY(!named<QLabel>(app, "photo_count")->text().isEmpty() &&
                !named<QLabel>(app, "status")->text().isEmpty());
        QTest::mouseClick(named<QPushButton>(app, "sign_out"), Qt::LeftButton);
        // Nothing of the first user is left to see, not even after the next sign-in shows
        // the main screen again.
        for (QLabel* l : {named<QLabel>(app, "project_info"), named<QLabel>(app, "preview_info"),
                          named<QLabel>(app, "photo_count"), named<QLabel>(app, "status")}) {
            QCOMPARE(l->text(), QString());
        }
        QVERIFY(named<QFrame>(app, "sign_in_card")->isVisible());
        QVERIFY(!named<QFrame>(app, "main_screen")->isVisible());
        QVERIFY(nobody_signed_in(app) && !project_browser(app).selected());
        QVERIFY(project_browser(app).projects().empty());
        QCOMPARE(named<QListWidget>(app, "projects")->count(), 0);
        QCOMPARE(named<user_export::PreviewView>(app, "preview")->toPlainText(), QStringLiteral("(keine Daten)"));
        QVERIFY(strip_thumbnails(app).isEmpty());
        QCOMPARE(named<QWidget>(app, "photo_inner")->findChildren<QLabel*>().size(), 0);
        QCOMPARE(named<QLineEdit>(app, "user")->text(), QString::fromLatin1(kUser));
        QCOMPARE(named<QLineEdit>(app, "password")->text(), QString());
        QCOMPARE(named<QLineEdit>(app, "password")->echoMode(), QLineEdit::Password);
        QCOMPARE(named<QLabel>(app, "sign_in_message")->text(), QString());  // not the "Bitte warten…" of the sign-in
        QTest::mouseClick(named<QPushButton>(app, "sign_in"), Qt::LeftButton);
        QCOMPARE(named<QLabel>(app, "sign_in_message")->text(), QStringLiteral("Bitte Passwort eingeben."));

        sign_in(app, QStringLiteral("zweiter"), QStringLiteral("pw2"));
        QVERIFY(named<QFrame>(app, "main_screen")->isVisible());
        QCOMPARE(named<QListWidget>(app, "projects")->count(), 1);
        QCOMPARE(named<QListWidget>(app, "projects")->item(0)->text(), QStringLiteral("Nur Zweiter"));
        QVERIFY(strip_photos(app).empty());
        QCOMPARE(named<QLabel>(app, "photo_count")->text(), QStringLiteral("Keine Fotos"));
        // The choices made before sign-out still apply.
        QCOMPARE(named<QComboBox>(app, "unit")->currentText(), QStringLiteral("mm"));
        QCOMPARE(named<QComboBox>(app, "format")->currentText(), QStringLiteral("CSV"));
        QCOMPARE(named<QLabel>(app, "preview_info")->text(), QStringLiteral("CSV  ·  Einheit: mm  ·  ID: Std"));
    }

private:
    using App = user_export::App;
};

QT_TEST_IN_PROGRAM(SignInTest);
#include "sign_in_test.moc"
