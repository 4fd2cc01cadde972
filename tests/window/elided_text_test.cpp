// Long text from outside is shortened to what the window has room for, ending in "…":
// message boxes by characters, the sign-in message line by lines.

#include <QFontMetrics>
#include <QLabel>
#include <QtTest>

#include "qt_test_program.h"
#include "window/elided_text.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::elided_characters;
using user_export::elided_lines;

// Checks the two shortening functions directly with tables of texts, then their effect in a real
// window whose sign-in is refused with an overlong code. Qt Test runs characters() and lines()
// once for each row that the function of the same name ending in _data adds, so the columns
// fetched must match those added there in name and type. The last test needs the local backend and
// the window fixture; the others need neither.
class ElidedTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void characters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("elided");
        QTest::newRow("short") << "abc" << 5 << "abc";
        QTest::newRow("exactly the bound") << "abcde" << 5 << "abcde";
        // The bound includes the "…": four characters and the mark make five.
        QTest::newRow("one over") << "abcdef" << 5 << "abcd…";
        QTest::newRow("empty") << "" << 5 << "";
        // A character outside the basic plane counts once and is never cut in half.
        QTest::newRow("pairs kept whole") << "😀😀😀😀😀😀" << 5 << "😀😀😀😀…";
        // Six characters but seven UTF-16 units. Cutting after four units would leave half of the
        // emoji; counting characters keeps "abc😀" and adds the mark.
        QTest::newRow("pair at the cut") << "abc😀ef" << 5 << "abc😀…";
    }
    void characters() {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, elided);
        QCOMPARE(elided_characters(text, max), elided);
    }

    void boxes_default_to_six_hundred_characters() {
        const QString long_text(3400, QLatin1Char('x'));
        const QString elided = elided_characters(long_text);
        // size() counts UTF-16 units, which equals characters here: 599 times x and the "…".
        QCOMPARE(elided.size(), 600);
        QVERIFY(elided.endsWith(QStringLiteral("…")));
    }

    void lines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << "Benutzername oder Passwort falsch." << false;
        QTest::newRow("words") << QString("Fehler beim Anmelden ").repeated(60) << true;
        // With no space to wrap at, the text has to be cut inside the word.
        QTest::newRow("one long word") << QString(3400, QLatin1Char('W')) << true;
        // Each line is far narrower than the width; ten line breaks alone exceed the three lines.
        QTest::newRow("line breaks") << QString("Zeile\n").repeated(10) << true;
    }
    void lines() {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QFont font;
        // Set in pixels, so the size does not follow the screen's resolution. The label below must
        // use this same font and width, or its height would say nothing about the cut.
        font.setPixelSize(13);
        const int width = 280;
        const QString elided = elided_lines(text, font, width, 3);
        QCOMPARE(elided != text, cut);
        QCOMPARE(elided.endsWith(QStringLiteral("…")), cut);
        // As a label with word wrap shows it: three lines at most.
        QLabel label;
        label.setFont(font);
        label.setWordWrap(true);
        label.setText(elided);
        QVERIFY2(label.heightForWidth(width) <= 3 * QFontMetrics(font).lineSpacing(), qPrintable(elided));
    }

    // A service's 3.4 KB refusal keeps the card's entries and button in their places: its
    // code is quoted cut short, after the German lead sentence.
    void long_refusal_on_the_card() {
        // Declared before the window, so it is destroyed after it and the server outlives its
        // client.
        Backend backend;
        backend.add_user(kUser, kUid, kPassword, json::array());
        const std::string code(3400, 'X');
        backend.server.add_fault({{"path", "/v1/accounts"},
                                  {"status", 400},
                                  {"body", json({{"error", {{"code", 400}, {"message", code}}}}).dump()}});
        auto w = open_window(backend);
        user_export::App& app = *w->app;
        sign_in(app, kUser, kPassword);
        const QString shown = named<QLabel>(app, "sign_in_message")->text();
        QVERIFY2(shown.startsWith(QStringLiteral("Der Anmeldedienst lehnt die Anmeldung ab: „XXXX")),
                 qPrintable(shown));
        // The mark stands inside the closing quotation mark: only the quoted code is shortened,
        // and the sentence around it stays complete.
        QVERIFY2(shown.endsWith(QStringLiteral("…“.")), qPrintable(shown));
        QVERIFY2(shown.size() < 200, qPrintable(shown));
        const QFontMetrics metrics(named<QLabel>(app, "sign_in_message")->font());
        // Measured at the label's greatest width, in lines of its own font, so the bound holds for
        // whatever font is in use.
        QVERIFY2(named<QLabel>(app, "sign_in_message")
                         ->heightForWidth(named<QLabel>(app, "sign_in_message")->maximumWidth()) <=
                     6 * metrics.lineSpacing(),
                 qPrintable(QString::number(named<QLabel>(app, "sign_in_message")->height())));
        QVERIFY(named<QFrame>(app, "sign_in_card")->geometry().top() >= 0);
        QVERIFY(named<QFrame>(app, "sign_in_card")->geometry().bottom() <= app.centralWidget()->height());
    }
};

QT_TEST_IN_PROGRAM(ElidedTextTest);
#include "elided_text_test.moc"
