// The window right after start-up: the sign-in card, its entries and its checks,
// with and without a mapping and with incomplete settings. Nothing here reaches a server.

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "scripted_dialogs.h"
#include "window/app.h"

using namespace user_export;

namespace {

LoadedSettings complete_settings() {
    LoadedSettings s;
    cloud::CloudSettings c;
    c.API_KEY = "key";
    c.PROJECT_ID = "demo";
    c.BUCKET = "bucket";
    c.ACCOUNT_DOMAIN = "example.org";
    // Nothing listens on port 9 of loopback: a request would fail at once.
    c.auth_endpoint = c.firestore_endpoint = c.storage_endpoint = "http://127.0.0.1:9";
    s.settings = c;
    return s;
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

    testing::ScriptedDialogs dialogs;

    std::unique_ptr<App> make_app(shared::RcMapping mapping = {}, LoadedSettings settings = complete_settings()) {
        auto app = std::make_unique<App>(Startup{std::move(mapping), std::move(settings), true, &dialogs});
        app->show();
        if (!QTest::qWaitForWindowExposed(app.get())) qFatal("window not shown");
        return app;
    }

private Q_SLOTS:
    void title_size_and_card() {
        auto app = make_app();
        QCOMPARE(app->windowTitle(), QStringLiteral("Kontrollziele — Benutzer Export"));
        QCOMPARE(app->minimumSize(), QSize(800, 580));
        QVERIFY(app->_login_frame->isVisible());
        QVERIFY(!app->_main_frame->isVisible());
        QCOMPARE(app->_login_frame->width(), 340);

        for (const QSize size : {QSize(1100, 740), QSize(900, 600), QSize(1500, 1000)}) {
            app->resize(size);
            QCoreApplication::processEvents();
            const QRect card = app->_login_frame->geometry();
            const QWidget* root = app->centralWidget();
            QVERIFY2(qAbs(card.center().x() - root->width() / 2) <= 1, "card not centred horizontally");
            QVERIFY2(qAbs(card.center().y() - root->height() / 2) <= 1, "card not centred vertically");
            QCOMPARE(card.width(), 340);
        }
        app->resize(300, 200);
        QCoreApplication::processEvents();
        QVERIFY(app->width() >= 800 && app->height() >= 580);
    }

    void id_format_follows_mapping() {
        auto without = make_app();
        QVERIFY(!without->_id_format_choice->isEnabled());
        QCOMPARE(without->_id_format_choice->currentText(), QStringLiteral("ID Standard"));

        auto with = make_app({{131, "36h11:01A"}});
        QVERIFY(with->_id_format_choice->isEnabled());
        QCOMPARE(with->_id_format_choice->currentText(), QStringLiteral("ID Standard"));
        QCOMPARE(with->_format_choice->currentText(), QStringLiteral("Human Readable"));
        QCOMPARE(with->_unit_choice->currentText(), QStringLiteral("m"));
    }

    void placeholders_and_masking() {
        auto app = make_app();
        QCOMPARE(app->_e_user->text(), QStringLiteral("Benutzername"));
        QCOMPARE(app->_e_pass->text(), QStringLiteral("Passwort"));
        QCOMPARE(app->_e_pass->echoMode(), QLineEdit::Normal);
        QVERIFY(app->_ph_pass_active);

        // Focus into the user entry empties it; typing stays unmasked.
        app->_e_user->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(app->_e_user->text(), QString());
        QTest::keyClicks(app->_e_user, "Team Nord");
        // Return moves on to the password entry, which drops its placeholder and masks.
        QTest::keyClick(app->_e_user, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(app->_e_pass->hasFocus());
        QCOMPARE(app->_e_pass->text(), QString());
        QCOMPARE(app->_e_pass->echoMode(), QLineEdit::Password);
        QVERIFY(!app->_ph_pass_active);
        QCOMPARE(app->_e_user->text(), QStringLiteral("Team Nord"));

        // Leaving the empty password entry brings "Passwort" back in plain text.
        app->_e_user->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(app->_e_pass->text(), QStringLiteral("Passwort"));
        QCOMPARE(app->_e_pass->echoMode(), QLineEdit::Normal);
        QVERIFY(app->_ph_pass_active);

        // Leaving a filled entry keeps what was typed.
        app->_e_pass->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClicks(app->_e_pass, "geheim");
        app->_e_user->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(app->_e_pass->text(), QStringLiteral("geheim"));
        QCOMPARE(app->_e_pass->echoMode(), QLineEdit::Password);

        // An emptied user entry gets its placeholder back when left.
        app->_e_user->clear();
        app->_e_pass->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(app->_e_user->text(), QStringLiteral("Benutzername"));
    }

    void checks_before_sending_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("both placeholders") << "Benutzername"
                                           << "Passwort"
                                           << "Bitte Benutzername eingeben.";
        QTest::newRow("empty user") << ""
                                    << "geheim"
                                    << "Bitte Benutzername eingeben.";
        QTest::newRow("password placeholder") << "anna"
                                              << "Passwort"
                                              << "Bitte Passwort eingeben.";
        QTest::newRow("empty password") << "anna"
                                        << ""
                                        << "Bitte Passwort eingeben.";
    }
    void checks_before_sending() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        auto app = make_app();
        app->_e_user->setText(user);
        app->_e_pass->setText(password);
        QTest::mouseClick(app->_login_button, Qt::LeftButton);
        QCOMPARE(app->_login_err->text(), message);
        QVERIFY(app->_login_frame->isVisible());
        QVERIFY(!app->_session && !app->_uid && !app->_username);
    }

    void return_in_password_signs_in() {
        auto app = make_app();
        app->_e_user->setText(QStringLiteral("anna"));
        app->_e_pass->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(app->_e_pass, Qt::Key_Return);
        QCOMPARE(app->_login_err->text(), QStringLiteral("Bitte Passwort eingeben."));
    }

    void refused_connection_is_a_connection_error() {
        auto app = make_app();
        app->_e_user->setText(QStringLiteral("anna"));
        app->_e_pass->setText(QStringLiteral("geheim"));
        QTest::mouseClick(app->_login_button, Qt::LeftButton);
        QVERIFY2(app->_login_err->text().startsWith(QStringLiteral("Verbindungsfehler: ")),
                 qPrintable(app->_login_err->text()));
        QVERIFY(app->_login_frame->isVisible());
        QCOMPARE(app->_e_pass->text(), QStringLiteral("geheim"));
        // A message of several lines is shown whole: the card grows with it.
        QCoreApplication::processEvents();
        QLabel* line = app->_login_err;
        QVERIFY(line->heightForWidth(line->width()) > line->fontMetrics().height());
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        QVERIFY(line->mapTo(app->_login_frame, QPoint(0, line->height())).y() <= app->_login_frame->height());
    }

    void incomplete_settings_send_nothing() {
        LoadedSettings missing;
        missing.path = QStringLiteral("/opt/ue/user_export.ini");
        missing.problem = QStringLiteral("Einstellungen fehlen (bucket) in [cloud] von /opt/ue/user_export.ini");
        auto app = make_app({}, missing);
        QCOMPARE(app->_login_err->text(), missing.problem);
        app->_e_user->setText(QStringLiteral("anna"));
        app->_e_pass->setText(QStringLiteral("geheim"));
        QTest::mouseClick(app->_login_button, Qt::LeftButton);
        QCOMPARE(app->_login_err->text(), missing.problem);
        QVERIFY(!app->_session);
    }

    // The first start after installing: the card names the file it looked for and the
    // template beside the program, both lines whole on the card.
    void missing_settings_file_points_at_the_template() {
        QTemporaryDir installed;
        QVERIFY(installed.isValid());
        const QString template_path = installed.filePath(QStringLiteral("user_export.ini.example"));
        QFile example(template_path);
        QVERIFY(example.open(QIODevice::WriteOnly));
        example.close();
        const QString settings_path = installed.filePath(QStringLiteral("user_export.ini"));
        auto app = make_app({}, load_settings(settings_path, template_path));
        QCOMPARE(app->_login_err->text(),
                 QStringLiteral("Einstellungsdatei nicht gefunden: %1\nVorlage: %2").arg(settings_path, template_path));
        QCoreApplication::processEvents();
        QLabel* line = app->_login_err;
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        QVERIFY(line->mapTo(app->_login_frame, QPoint(0, line->height())).y() <= app->_login_frame->height());
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
