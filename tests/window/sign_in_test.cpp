// Signing in against a backend: every refusal, a success, sign-out and a second user.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QtTest>

#include "window_fixture.h"

using namespace window_testing;

class SignInTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend;

private Q_SLOTS:
    void init() {
        backend = std::make_unique<Backend>();
        backend->add_user(kUser, kUid, kPassword, json::array({halle3_doc()}));
        backend->add_user("gesperrt", "uid-gesperrt", "pw", json::array(), true);
    }
    void cleanup() { backend.reset(); }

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
            backend->server.add_fault({{"path", "/v1/accounts:signInWithPassword"},
                                       {"times", 1},
                                       {"status", status},
                                       {"body", body.toStdString()}});
        }
        auto w = open_window(*backend);
        sign_in(*w->app, user, password);
        QCOMPARE(w->app->_login_err->text(), message);
        QVERIFY(w->app->_login_frame->isVisible());
        QVERIFY(!w->app->_main_frame->isVisible());
        QVERIFY(!w->app->_session && !w->app->_uid && !w->app->_username);
        QCOMPARE(w->app->_e_user->text(), user);
        QCOMPARE(w->app->_e_pass->text(), password);
    }

    // The devserver's own refusal of a wrong key, as the real service words it in English.
    void wrong_api_key_names_the_setting() {
        cloud::CloudSettings settings = backend->server.settings();
        settings.API_KEY = "AIzaFalscherSchluessel";
        auto w = open_window(settings);
        sign_in(*w->app, kUser, kPassword);
        QCOMPARE(w->app->_login_err->text(),
                 QStringLiteral("Der API-Schlüssel wird nicht angenommen – Einstellung api_key prüfen."));
        QVERIFY(!w->app->_session);
    }

    void success_shows_the_main_screen() {
        auto w = open_window(*backend);
        // The name as typed, blanks and capitals kept; the account is found all the same.
        const QString typed = QStringLiteral("  MessTrupp2 ");
        sign_in(*w->app, typed, QString::fromLatin1(kPassword));
        QVERIFY(w->app->_main_frame->isVisible());
        QVERIFY(!w->app->_login_frame->isVisible());
        QCOMPARE(w->app->_lbl_user->text(), QStringLiteral("Angemeldet als:   MessTrupp2 "));
        QCOMPARE(*w->app->_username, typed);
        QCOMPARE(*w->app->_uid, QString::fromLatin1(kUid));
        QVERIFY(!w->app->_session->current_id_token().empty());
        QCOMPARE(w->app->_status->text(), QStringLiteral("1 Projekt(e)  ·  2 Kontrollpunkt(e) geladen."));
        // The report names the user as typed, not the account e-mail.
        QVERIFY(w->app->_preview->toPlainText().contains(QStringLiteral("Kontrollziele — Benutzer:   MessTrupp2 \n")));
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
        auto w = open_window(*backend);
        App& app = *w->app;
        // Each after a message of another length, so the card has to grow and shrink.
        for (const QString& before : {QStringLiteral("KURZ"), QString(200, 'M')}) {
            for (const QString& b : {QStringLiteral(R"({"error": {"message": "%1"}})").arg(before), body}) {
                backend->server.add_fault({{"path", "/v1/accounts:signInWithPassword"},
                                           {"times", 1},
                                           {"status", b == body ? status : 400},
                                           {"body", b.toStdString()}});
                sign_in(app, kUser, kPassword);
                QCoreApplication::processEvents();
                QLabel* line = app._login_err;
                QVERIFY(line->text().startsWith(QStringLiteral("Fehler: ")) ||
                        line->text().startsWith(QStringLiteral("Der Anmeldedienst lehnt die Anmeldung ab: „")));
                QCOMPARE(line->height(), line->heightForWidth(line->width()));
                QCOMPARE(line->contentsRect().width(), 280);  // where the lines wrap
                // The whole message line lies inside the card, above its border.
                const QRect inside = app._login_frame->rect().adjusted(1, 1, -1, -1);
                QVERIFY(inside.contains(QRect(line->mapTo(app._login_frame, QPoint(0, 0)), line->size())));
                // Its text needs no more room than the line has.
                const QRect needed = line->fontMetrics().boundingRect(QRect(0, 0, 280, 10000),
                                                                      Qt::TextWordWrap | Qt::AlignLeft, line->text());
                QVERIFY2(needed.height() <= line->contentsRect().height(),
                         qPrintable(QStringLiteral("%1 > %2").arg(needed.height()).arg(line->contentsRect().height())));
            }
        }
    }

    void sign_out_and_in_as_another_user() {
        backend->add_user("zweiter", "uid-zweiter", "pw2",
                          json::array({project_doc("Nur Zweiter", {{"unit", fs_text("cm")}})}));
        backend->put_photo(kUid, "Halle 3", "a.jpg", jpeg(200, 100));
        auto w = open_window(*backend, halle3_mapping());
        App& app = *w->app;
        sign_in(app, kUser, kPassword);
        QCOMPARE(app._photo_data.size(), std::size_t{1});
        app._unit_choice->setCurrentIndex(2);
        Q_EMIT app._unit_choice->activated(2);
        app._format_choice->setCurrentIndex(1);
        Q_EMIT app._format_choice->activated(1);

        QVERIFY(!app._lbl_proj_info->text().isEmpty() && !app._lbl_info->text().isEmpty());
        QVERIFY(!app._lbl_photo_count->text().isEmpty() && !app._status->text().isEmpty());
        QTest::mouseClick(app._logout_button, Qt::LeftButton);
        // Nothing of the first user is left to see, not even after the next sign-in shows
        // the main screen again.
        for (QLabel* l : {app._lbl_proj_info, app._lbl_info, app._lbl_photo_count, app._status}) {
            QCOMPARE(l->text(), QString());
        }
        QVERIFY(app._login_frame->isVisible());
        QVERIFY(!app._main_frame->isVisible());
        QVERIFY(!app._session && !app._uid && !app._username && !app._sel_proj);
        QVERIFY(app._projects.empty());
        QCOMPARE(app._lb_proj->count(), 0);
        QCOMPARE(app._preview->toPlainText(), QStringLiteral("(keine Daten)"));
        QVERIFY(app._photo_imgs.isEmpty());
        QCOMPARE(app._photo_inner->findChildren<QLabel*>().size(), 0);
        QCOMPARE(app._e_user->text(), QString::fromLatin1(kUser));
        QCOMPARE(app._e_pass->text(), QStringLiteral("Passwort"));
        QCOMPARE(app._e_pass->echoMode(), QLineEdit::Normal);
        QVERIFY(app._ph_pass_active);
        QCOMPARE(app._login_err->text(), QString());  // not the "Bitte warten…" of the sign-in
        QTest::mouseClick(app._login_button, Qt::LeftButton);
        QCOMPARE(app._login_err->text(), QStringLiteral("Bitte Passwort eingeben."));

        sign_in(app, QStringLiteral("zweiter"), QStringLiteral("pw2"));
        QVERIFY(app._main_frame->isVisible());
        QCOMPARE(app._lb_proj->count(), 1);
        QCOMPARE(app._lb_proj->item(0)->text(), QStringLiteral("Nur Zweiter"));
        QVERIFY(app._photo_data.empty());
        QCOMPARE(app._lbl_photo_count->text(), QStringLiteral("Keine Fotos"));
        // The choices made before sign-out still apply.
        QCOMPARE(app._unit_choice->currentText(), QStringLiteral("mm"));
        QCOMPARE(app._format_choice->currentText(), QStringLiteral("CSV"));
        QCOMPARE(app._lbl_info->text(), QStringLiteral("CSV  ·  Einheit: mm  ·  ID: Std"));
    }

private:
    using App = user_export::App;
};

QTEST_MAIN(SignInTest)
#include "sign_in_test.moc"
