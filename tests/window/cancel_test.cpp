// Every wait for a service can be cancelled: Escape, the "Abbrechen" beside the status
// line or on the sign-in card (shown after a second) and the window's close button end the transfer at once,
// however long the service would still take, and leave the window as before the action
// with "Abgebrochen.".

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <QWindow>

#include "qt_test_program.h"
#include "cloud/cancellation.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::App;

namespace {

// Far longer than any test may take: a wait that is not cancelled shows.
constexpr int kStallMs = 60000;
// A handler that returns sooner was cancelled, not served.
constexpr qint64 kLongBeforeTheStall = kStallMs / 2;

enum class How { escape, button, close };

// The "Abbrechen" buttons the user can see: beside the status line, or on the sign-in card.
QList<QPushButton*> visible_cancel_buttons(App& app) {
    QList<QPushButton*> shown;
    for (QPushButton* button : app.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text() == QStringLiteral("Abbrechen")) shown << button;
    }
    return shown;
}

// Clicks the one "Abbrechen" on show, after checking where and how it shows.
void click_cancel_button(App& app, bool* button_was_shown) {
    const QList<QPushButton*> shown = visible_cancel_buttons(app);
    // Exactly one, where the wait is shown, and whole.
    *button_was_shown = shown.size() == 1 &&
                        shown.first()->visibleRegion().boundingRect().size() == shown.first()->size();
    // The sign-in card, grown by it, stays in the middle.
    if (const QWidget* card = named<QWidget>(app, "sign_in_card"); card->isVisible()) {
        *button_was_shown = *button_was_shown &&
                            std::abs(card->geometry().center().y() - card->parentWidget()->rect().center().y()) <= 1;
    }
    if (!shown.isEmpty()) QTest::mouseClick(shown.first(), Qt::LeftButton);
}

// Cancels the wait the way `how` says, from inside it: a timer fires only while the
// handler lets the window process its events.
void cancel_during_wait(App& app, How how, bool* button_was_shown) {
    if (how == How::button) {
        // The button shows a second into each wait, and on a busy machine the stalled wait
        // begins late: it is looked for every 100 ms, for at most 20 s.
        auto* poll = new QTimer(&app);
        poll->setInterval(100);
        QObject::connect(poll, &QTimer::timeout, &app, [&app, poll, button_was_shown, looks = 0]() mutable {
            if (visible_cancel_buttons(app).isEmpty() && ++looks < 200) return;
            poll->stop();
            poll->deleteLater();
            click_cancel_button(app, button_was_shown);
        });
        QTimer::singleShot(1000, poll, qOverload<>(&QTimer::start));
        return;
    }
    QTimer::singleShot(300, &app, [&app, how] {
        if (how == How::escape) {
            QTest::keyClick(&app, Qt::Key_Escape);
        } else {
            // As the window system delivers the close button.
            app.windowHandle()->close();
        }
    });
}

}  // namespace

class CancelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;
    QTemporaryDir dir_;

private Q_SLOTS:
    void init() {
        backend_ = std::make_unique<Backend>();
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc()}));
        backend_->put_photo(kUid, "Halle 3", "a.jpg", jpeg(200, 100, 1));
        backend_->put_photo(kUid, "Halle 3", "b.jpg", jpeg(200, 100, 2));
    }
    void cleanup() { backend_.reset(); }

    void each_wait_data() {
        QTest::addColumn<QString>("stalled");  // regex of the stalled request's path
        QTest::addColumn<QString>("action");   // "sign-in", "strip" or "download"
        QTest::addColumn<int>("how");
        QTest::addColumn<QByteArray>("fault");  // how it is held up: no answer, or a trickle
        const QByteArray no_answer = json({{"delay_ms", kStallMs}}).dump().c_str();
        // 1.5 KiB/s without end: above the minimum rate, so only cancelling ends it.
        const QByteArray trickle = json({{"rate_bytes_per_s", 1536}, {"item_count", "endless"}}).dump().c_str();
        const struct {
            const char* label;
            const char* stalled;
            const char* action;
            QByteArray fault;
        } waits[] = {
            {"sign-in", "^/v1/accounts", "sign-in", no_answer},
            {"project load", "^/v1/projects/", "sign-in", no_answer},
            {"strip listing", "/o$", "strip", no_answer},
            {"strip photo", "%2Fb\\.jpg$", "strip", no_answer},
            {"download listing", "/o$", "download", no_answer},
            {"download photo", "%2Fb\\.jpg$", "download", no_answer},
            {"slow strip listing", "/o$", "strip", trickle},
            {"slow download listing", "/o$", "download", trickle},
            {"slow download photo", "%2Fb\\.jpg$", "download", trickle},
        };
        for (const auto& wait : waits) {
            QTest::addRow("%s / Escape", wait.label) << wait.stalled << wait.action << int(How::escape) << wait.fault;
            QTest::addRow("%s / button", wait.label) << wait.stalled << wait.action << int(How::button) << wait.fault;
        }
        QTest::addRow("strip photo / close") << "%2Fb\\.jpg$"
                                             << "strip" << int(How::close) << no_answer;
        QTest::addRow("slow strip listing / close") << "/o$"
                                                    << "strip" << int(How::close) << trickle;
    }

    void each_wait() {
        QFETCH(QString, stalled);
        QFETCH(QString, action);
        QFETCH(int, how);
        QFETCH(QByteArray, fault);
        auto w = open_window(*backend_);
        App& app = *w->app;
        json held_up = json::parse(fault.toStdString());
        held_up["path"] = stalled.toStdString();
        held_up["regex"] = true;
        const QString target = dir_.filePath(QStringLiteral("ziel-%1").arg(QTest::currentDataTag()));
        if (action != QLatin1String("sign-in")) sign_in(app, kUser, kPassword);
        backend_->server.add_fault(held_up);
        bool button_was_shown = false;
        cancel_during_wait(app, How(how), &button_was_shown);

        QElapsedTimer clock;
        clock.start();
        if (action == QLatin1String("sign-in")) {
            sign_in(app, kUser, kPassword);
        } else if (action == QLatin1String("strip")) {
            load_strip(app, QStringLiteral("Halle 3"));
        } else {
            w->dialogs.answers.push_back(target);
            QTest::mouseClick(named<QPushButton>(app, "photos"), Qt::LeftButton);
        }
        const qint64 took = clock.elapsed();
        QVERIFY2(took < kLongBeforeTheStall, qPrintable(QString::number(took)));
        if (How(how) == How::button) QVERIFY(button_was_shown);
        QVERIFY(visible_cancel_buttons(app).isEmpty());

        if (action == QLatin1String("sign-in")) {
            // Back on the sign-in card, signed out.
            QVERIFY2(!named<QFrame>(app, "main_screen")->isVisible(),
                     qPrintable(named<QLabel>(app, "status")->text() + " / " +
                                named<QLabel>(app, "sign_in_message")->text() + " / " + QString::number(took)));
            QVERIFY(signed_in_state(app).session() == nullptr);
            QCOMPARE(named<QLabel>(app, "sign_in_message")->text(), QStringLiteral("Abgebrochen."));
        } else {
            QCOMPARE(named<QLabel>(app, "status")->text(), QStringLiteral("Abgebrochen."));
            QVERIFY(signed_in_state(app).session() != nullptr);
        }
        if (action == QLatin1String("strip")) {
            QVERIFY(strip_photos(app).empty());
            QVERIFY(strip_thumbnails(app).isEmpty());
        }
        if (action == QLatin1String("download")) {
            // No error box, and no photo after the stalled one.
            QVERIFY(w->dialogs.shown.empty() || w->dialogs.shown.last().kind != QStringLiteral("error"));
            QVERIFY(!QFileInfo::exists(target + "/fotos/b.jpg"));
        }
        // The close button closes the window once the handler has returned.
        QTest::qWait(50);
        QCOMPARE(app.isVisible(), How(how) != How::close);

        // The next action is not cancelled. (The test's own requests to the devserver go
        // through the program's transfers, which the request to cancel still stops.)
        cloud::clear_cancel();
        backend_->server.clear_faults();
        if (How(how) != How::close && action != QLatin1String("sign-in")) {
            load_strip(app, QStringLiteral("Halle 3"));
            QCOMPARE(strip_photos(app).size(), std::size_t{2});
        }
    }
};

QT_TEST_IN_PROGRAM(CancelTest);
#include "cancel_test.moc"
