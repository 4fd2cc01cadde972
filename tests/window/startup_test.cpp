// The window right after start-up: the sign-in card, its entries and its checks,
// with and without a mapping and with incomplete settings. Nothing here reaches a server.

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "qt_test_program.h"
#include "scripted_dialogs.h"
#include "window/app.h"
#include "window_controls.h"
#include "window_models.h"

using namespace user_export;
using testing_support::named;
using testing_support::nobody_signed_in;
using testing_support::signed_in_state;

namespace {

// Starts the real window with chosen settings and mapping, drives it with simulated clicks and
// keys, and reads the result back from widgets looked up by object name. Each test slot gets its
// own window from make_app, which returns only once the window is exposed, so sizes and visibility
// can be checked straight away. Where focus or layout has to settle first, the tests run the event
// loop by hand. Unless a test passes other settings, the window gets the filled-in ones built
// here, whose endpoints refuse connections, so signing in can be exercised up to the failed
// request.
LoadedSettings complete_settings() {
    LoadedSettings s;
    cloud::CloudSettings c;
    c.API_KEY = "key";
    c.PROJECT_ID = "demo";
    c.BUCKET = "bucket";
    c.ACCOUNT_DOMAIN = "example.org";
    // Nothing listens on port 9 of loopback: a request would fail at once.
    c.auth_endpoint = c.firestore_endpoint = c.storage_endpoint = "http://127.0.0.1:9";
    // Only settings is filled and problem stays as constructed; the incomplete case further down
    // does the reverse.
    s.settings = c;
    return s;
}

}  // namespace

// One ScriptedDialogs serves all windows and is passed to them by address. The windows are locals
// of the test slots, so they are gone before it is destroyed.
class StartupTest : public QObject {
    Q_OBJECT

    testing_support::ScriptedDialogs dialogs_;

    // The caller owns the window, which closes when the slot's local goes out of scope. A window
    // that never appears ends the run through qFatal, because QVERIFY expands to a plain return
    // and cannot be used in a function that returns a value.
    std::unique_ptr<App> make_app(shared::RcMapping mapping = {}, LoadedSettings settings = complete_settings()) {
        auto app = std::make_unique<App>(Startup{std::move(mapping), std::move(settings), true, &dialogs_});
        app->show();
        if (!QTest::qWaitForWindowExposed(app.get())) qFatal("window not shown");
        return app;
    }

private Q_SLOTS:
    void title_size_and_card() {
        auto app = make_app();
        QCOMPARE(app->windowTitle(), QStringLiteral("Kontrollziele — Benutzer Export"));
        QCOMPARE(app->minimumSize(), QSize(800, 580));
        // isVisible() is true only when all ancestors are shown too, so this relies on make_app
        // having shown the window.
        QVERIFY(named<QFrame>(*app, "sign_in_card")->isVisible());
        QVERIFY(!named<QFrame>(*app, "main_screen")->isVisible());
        QCOMPARE(named<QFrame>(*app, "sign_in_card")->width(), 340);

        for (const QSize size : {QSize(1100, 740), QSize(900, 600), QSize(1500, 1000)}) {
            app->resize(size);
            // The new layout is applied by events, so the geometry read next would be stale
            // without this.
            QCoreApplication::processEvents();
            const QRect card = named<QFrame>(*app, "sign_in_card")->geometry();
            const QWidget* root = app->centralWidget();
            // The tolerance of 1 absorbs integer rounding. With a root 1100 wide, the card of 340
            // starts at 380 and ends at pixel 719, so center() gives 1099 / 2 = 549, while
            // root->width() / 2 is 550.
            QVERIFY2(qAbs(card.center().x() - root->width() / 2) <= 1, "card not centred horizontally");
            QVERIFY2(qAbs(card.center().y() - root->height() / 2) <= 1, "card not centred vertically");
            QCOMPARE(card.width(), 340);
        }
        // Qt bounds a resize by the minimum size, so asking for 300 x 200 must still leave at
        // least 800 x 580.
        app->resize(300, 200);
        QCoreApplication::processEvents();
        QVERIFY(app->width() >= 800 && app->height() >= 580);
    }

    void id_format_follows_mapping() {
        auto without = make_app();
        QVERIFY(!named<QComboBox>(*without, "id_format")->isEnabled());
        QCOMPARE(named<QComboBox>(*without, "id_format")->currentText(), QStringLiteral("ID Standard"));

        // One mapping entry is enough to enable the choice of ID format, yet the preselected
        // format stays the same as without a mapping.
        auto with = make_app({{131, "36h11:01A"}});
        QVERIFY(named<QComboBox>(*with, "id_format")->isEnabled());
        QCOMPARE(named<QComboBox>(*with, "id_format")->currentText(), QStringLiteral("ID Standard"));
        QCOMPARE(named<QComboBox>(*with, "format")->currentText(), QStringLiteral("Human Readable"));
        QCOMPARE(named<QComboBox>(*with, "unit")->currentText(), QStringLiteral("m"));
    }

    void placeholders_and_masking() {
        auto app = make_app();
        // The placeholders are drawn, never the entries' text.
        QCOMPARE(named<QLineEdit>(*app, "user")->placeholderText(), QStringLiteral("Benutzername"));
        QCOMPARE(named<QLineEdit>(*app, "password")->placeholderText(), QStringLiteral("Passwort"));
        QCOMPARE(named<QLineEdit>(*app, "user")->text(), QString());
        QCOMPARE(named<QLineEdit>(*app, "password")->text(), QString());
        QCOMPARE(named<QLineEdit>(*app, "user")->echoMode(), QLineEdit::Normal);
        QCOMPARE(named<QLineEdit>(*app, "password")->echoMode(), QLineEdit::Password);

        named<QLineEdit>(*app, "user")->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClicks(named<QLineEdit>(*app, "user"), "Team Nord");
        // Return moves on to the password entry, which masks what is typed.
        QTest::keyClick(named<QLineEdit>(*app, "user"), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(named<QLineEdit>(*app, "password")->hasFocus());
        QTest::keyClicks(named<QLineEdit>(*app, "password"), "geheim");
        QCOMPARE(named<QLineEdit>(*app, "password")->text(), QStringLiteral("geheim"));
        // displayText() holds one mask character per typed character, six for "geheim", while
        // text() keeps the plain input. The style supplies the mask character, so a different
        // style can break this line although masking still works.
        QCOMPARE(named<QLineEdit>(*app, "password")->displayText(), QStringLiteral("******"));
        QCOMPARE(named<QLineEdit>(*app, "user")->text(), QStringLiteral("Team Nord"));

        // Leaving the entries changes nothing of what was typed, nor of the masking.
        named<QLineEdit>(*app, "user")->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(named<QLineEdit>(*app, "password")->text(), QStringLiteral("geheim"));
        QCOMPARE(named<QLineEdit>(*app, "password")->echoMode(), QLineEdit::Password);
        // The same round with an empty entry: gaining and losing focus must neither write the
        // placeholder in as text nor switch the masking off.
        named<QLineEdit>(*app, "password")->clear();
        named<QLineEdit>(*app, "password")->setFocus();
        QCoreApplication::processEvents();
        named<QLineEdit>(*app, "user")->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(named<QLineEdit>(*app, "password")->text(), QString());
        QCOMPARE(named<QLineEdit>(*app, "password")->echoMode(), QLineEdit::Password);
    }

    // Qt Test calls this before checks_before_sending and runs that test once per row. Column
    // names and types must match its QFETCH lines. The first row also fixes the order of the
    // checks: with both entries empty, the user name is reported.
    void checks_before_sending_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Bitte Benutzername eingeben.";
        QTest::newRow("empty user") << ""
                                    << "geheim"
                                    << "Bitte Benutzername eingeben.";
        QTest::newRow("empty password") << "anna"
                                        << ""
                                        << "Bitte Passwort eingeben.";
    }
    void checks_before_sending() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        auto app = make_app();
        named<QLineEdit>(*app, "user")->setText(user);
        named<QLineEdit>(*app, "password")->setText(password);
        QTest::mouseClick(named<QPushButton>(*app, "sign_in"), Qt::LeftButton);
        // Read without any waiting, so the check has to set its message before the click returns.
        QCOMPARE(named<QLabel>(*app, "sign_in_message")->text(), message);
        QVERIFY(named<QFrame>(*app, "sign_in_card")->isVisible());
        QVERIFY(nobody_signed_in(*app));
    }

    void return_in_password_signs_in() {
        auto app = make_app();
        named<QLineEdit>(*app, "user")->setText(QStringLiteral("anna"));
        named<QLineEdit>(*app, "password")->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(named<QLineEdit>(*app, "password"), Qt::Key_Return);
        // The password is left empty on purpose: its message proves that Return started the
        // sign-in, without a request being made.
        QCOMPARE(named<QLabel>(*app, "sign_in_message")->text(), QStringLiteral("Bitte Passwort eingeben."));
    }

    void refused_connection_is_a_connection_error() {
        auto app = make_app();
        named<QLineEdit>(*app, "user")->setText(QStringLiteral("anna"));
        named<QLineEdit>(*app, "password")->setText(QStringLiteral("geheim"));
        QTest::mouseClick(named<QPushButton>(*app, "sign_in"), Qt::LeftButton);
        // Also read directly after the click, so the failed request must be over by then; a
        // sign-in that finished later would need a wait here. Only the prefix is compared, and the
        // full text is printed on failure.
        QVERIFY2(named<QLabel>(*app, "sign_in_message")->text().startsWith(QStringLiteral("Verbindungsfehler: ")),
                 qPrintable(named<QLabel>(*app, "sign_in_message")->text()));
        QVERIFY(named<QFrame>(*app, "sign_in_card")->isVisible());
        // The typed password survives a connection error, so the user can simply try again.
        QCOMPARE(named<QLineEdit>(*app, "password")->text(), QStringLiteral("geheim"));
        // A message of several lines is shown whole: the card grows with it.
        QCoreApplication::processEvents();
        QLabel* line = named<QLabel>(*app, "sign_in_message");
        // Makes sure the message really wraps at the current width; with a single line the two
        // checks below would prove little.
        QVERIFY(line->heightForWidth(line->width()) > line->fontMetrics().height());
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        // Maps the label's bottom edge into the card's coordinates. A label starting at y = 200
        // and 60 high ends at 260, so the card must be at least 260 high.
        QVERIFY(line->mapTo(named<QFrame>(*app, "sign_in_card"), QPoint(0, line->height())).y() <=
                named<QFrame>(*app, "sign_in_card")->height());
    }

    void incomplete_settings_send_nothing() {
        // Built by hand with settings left unset, so no file is read and the path is mere text.
        LoadedSettings missing;
        missing.path = QStringLiteral("/opt/ue/user_export.ini");
        missing.problem = QStringLiteral("Einstellungen fehlen (bucket) in [cloud] von /opt/ue/user_export.ini");
        auto app = make_app({}, missing);
        QCOMPARE(named<QLabel>(*app, "sign_in_message")->text(), missing.problem);
        named<QLineEdit>(*app, "user")->setText(QStringLiteral("anna"));
        named<QLineEdit>(*app, "password")->setText(QStringLiteral("geheim"));
        // Both entries are filled, so the empty-entry checks cannot be what stops the sign-in; the
        // unchanged message shows that the settings problem does.
        QTest::mouseClick(named<QPushButton>(*app, "sign_in"), Qt::LeftButton);
        QCOMPARE(named<QLabel>(*app, "sign_in_message")->text(), missing.problem);
        QVERIFY(!signed_in_state(*app).session());
    }

    // The first start after installing: the card names the file it looked for and the
    // template beside the program, both lines whole on the card.
    void missing_settings_file_points_at_the_template() {
        // Declared before the window, so the directory is removed only after the window is gone.
        QTemporaryDir installed;
        QVERIFY(installed.isValid());
        const QString template_path = installed.filePath(QStringLiteral("user_export.ini.example"));
        QFile example(template_path);
        // Opening for writing creates the file. It can stay empty, since the expected message
        // contains just its path; the settings file itself is never created.
        QVERIFY(example.open(QIODevice::WriteOnly));
        example.close();
        const QString settings_path = installed.filePath(QStringLiteral("user_export.ini"));
        // Here the problem text comes from load_settings itself, which ties its wording to what
        // the card displays.
        auto app = make_app({}, load_settings(settings_path, template_path));
        QCOMPARE(named<QLabel>(*app, "sign_in_message")->text(),
                 QStringLiteral("Einstellungsdatei nicht gefunden: %1\nVorlage: %2").arg(settings_path, template_path));
        QCoreApplication::processEvents();
        QLabel* line = named<QLabel>(*app, "sign_in_message");
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        QVERIFY(line->mapTo(named<QFrame>(*app, "sign_in_card"), QPoint(0, line->height())).y() <=
                named<QFrame>(*app, "sign_in_card")->height());
    }
};

// Qt Test finds the tests through the meta-object, so only private slots run and make_app does
// not. As the Q_OBJECT class lives in a .cpp file, its generated .moc must be included after the
// class.
QT_TEST_IN_PROGRAM(StartupTest);
#include "startup_test.moc"
