// Every wait for a service that takes no input (sign-in, download) against a stalled
// devserver: the window keeps drawing itself, follows a resize, shows a busy cursor and
// greyed controls, and takes no input; a click made during the wait is dropped, not
// delivered afterwards. (The project listing and the strip take input while they load:
// streaming_test.)

#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "qt_test_program.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::App;

namespace {

// Watches the window while one handler runs: every 50 ms it asks for a repaint, as an
// uncovered window does, once it resizes the window, once it clicks `target` (when shown),
// and it notes the status line. The ticks can only come while the handler lets the
// window process its events.
class Watch : public QObject {
public:
    Watch(App& app, QPushButton* target) : app_(app), target_(target) {
        app_.installEventFilter(this);
        for (QWidget* w : app_.findChildren<QWidget*>()) w->installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(50);
    }
    // The handler has returned: no more ticks; anything queued meanwhile is delivered.
    void finish() {
        timer_.stop();
        ticks_after = ticks;
        QTest::qWait(200);
    }

    int ticks = 0;
    int ticks_after = 0;
    int paints = 0;      // paint events after a repaint was asked for
    qint64 slowest = 0;  // longest time from asking for a repaint to the next paint, ms
    int clicked = 0;     // presses that reached the target after the click during the wait
    bool clicked_during_wait = false;
    int width_after_resize = 0;
    int refusal_shown = 0;  // ticks with the busy cursor and the target greyed
    QStringList statuses;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the click made during the wait counts, not the one that started the handler.
        if (watched == target_ && event->type() == QEvent::MouseButtonPress && clicked_during_wait) ++clicked;
        if (event->type() == QEvent::Paint && asked_.isValid()) {
            ++paints;
            slowest = std::max(slowest, asked_.elapsed());
            asked_.invalidate();
        }
        return false;
    }

private:
    void tick() {
        ++ticks;
        statuses << named<QLabel>(app_, "status")->text();
        const QCursor* cursor = QApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::BusyCursor && !target_->isEnabled()) ++refusal_shown;
        if (ticks == 2) {
            app_.resize(1000, 700);
        } else if (ticks == 4) {
            width_after_resize = app_.width();
        }
        if (!clicked_during_wait && ticks >= 3 && target_->isVisible()) {
            clicked_during_wait = true;
            QTest::mouseClick(target_, Qt::LeftButton);
        }
        if (!asked_.isValid()) asked_.start();
        app_.centralWidget()->update();
    }

    App& app_;
    QPushButton* target_;
    QTimer timer_;
    QElapsedTimer asked_;
};

}  // namespace

class WaitingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;
    QTemporaryDir dir_;

private Q_SLOTS:
    void init() {
        backend_ = std::make_unique<Backend>();
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc()}));
        backend_->put_photo(kUid, "Halle 3", "a.jpg", jpeg(200, 100, 1));
        backend_->put_photo(kUid, "Halle 3", "b.jpg", jpeg(200, 100, 2));
        backend_->put_photo(kUid, "Halle 3", "c.jpg", jpeg(200, 100, 3));
    }
    void cleanup() { backend_.reset(); }

    void never_blank_data() {
        QTest::addColumn<QString>("stalled");  // regex of the stalled request's path
        QTest::addColumn<bool>("download");    // the download waits, after a sign-in without stall
        QTest::newRow("sign-in") << "^/v1/accounts" << false;
        QTest::newRow("download listing") << "/o$" << true;
        QTest::newRow("download photo") << "%2Fb\\.jpg$" << true;
    }
    void never_blank() {
        QFETCH(QString, stalled);
        QFETCH(bool, download);
        auto w = open_window(*backend_);
        App& app = *w->app;
        const json fault = {{"path", stalled.toStdString()}, {"regex", true}, {"delay_ms", 3000}};
        if (download) {
            sign_in(app, kUser, kPassword);
            QCOMPARE(strip_photos(app).size(), std::size_t{3});
            backend_->server.add_fault(fault);
            w->dialogs.answers.push_back(dir_.filePath(QStringLiteral("ziel")));
        } else {
            backend_->server.add_fault(fault);
        }

        Watch watch(app, download || stalled != "^/v1/accounts" ? named<QPushButton>(app, "sign_out")
                                                                : named<QPushButton>(app, "sign_in"));
        if (download) {
            QTest::mouseClick(named<QPushButton>(app, "photos"), Qt::LeftButton);
        } else {
            sign_in(app, kUser, kPassword);
        }
        watch.finish();
        qInfo("%d ticks, %d paints, slowest repaint %lld ms", watch.ticks_after, watch.paints, watch.slowest);

        // The handler got through as without a stall.
        QVERIFY(named<QFrame>(app, "main_screen")->isVisible());
        QCOMPARE(strip_photos(app).size(), std::size_t{3});
        if (download) {
            QCOMPARE(QDir(dir_.filePath(QStringLiteral("ziel/fotos"))).entryList(QDir::Files).size(), 3);
        }
        // It drew itself all along, and followed the resize.
        QVERIFY2(watch.ticks_after >= 10, qPrintable(QString::number(watch.ticks_after)));
        QVERIFY2(watch.paints >= watch.ticks_after / 2, qPrintable(QString::number(watch.paints)));
        QCOMPARE(watch.width_after_resize, 1000);
        // It showed that it took no input, and shows so no more.
        QVERIFY2(watch.refusal_shown >= 10, qPrintable(QString::number(watch.refusal_shown)));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(named<QPushButton>(app, "sign_out")->isEnabled());
        QVERIFY(named<QListWidget>(app, "projects")->isEnabled());
        // The click made meanwhile never arrived, not even afterwards.
        QVERIFY(watch.clicked_during_wait);
        QCOMPARE(watch.clicked, 0);
        QVERIFY(signed_in_state(app).session() != nullptr);
        if (stalled.contains("b\\.jpg") && download) {
            // The progress named the photo being fetched while it was fetched.
            QVERIFY2(watch.statuses.count(QStringLiteral("Lade Foto 2/3: b.jpg")) >= 10,
                     qPrintable(watch.statuses.join(" | ")));
        }
    }
};

QT_TEST_IN_PROGRAM(WaitingTest);
#include "waiting_test.moc"
