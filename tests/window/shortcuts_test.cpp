// The keys of the main screen: each does what its control does, and only where that
// control could be used.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "qt_test_program.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::App;

namespace {

json two_projects() { return json::array({halle3_doc(), project_doc("Nord", json::object())}); }

}  // namespace

class ShortcutsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Window> w_;

    void press(const QKeySequence& keys) {
        QVERIFY(QTest::qWaitForWindowActive(w_->app.get()));
        const QKeyCombination combination = keys[0];
        QTest::keyClick(w_->app.get(), combination.key(), combination.keyboardModifiers());
        wait_for_loads(*w_->app);  // what the key started: a reload, the strip
    }

private Q_SLOTS:
    void init() {
        backend_ = std::make_unique<Backend>();
        backend_->add_user(kUser, kUid, kPassword, two_projects());
        w_ = open_window(*backend_);
        w_->app->activateWindow();
    }
    void cleanup() {
        w_.reset();
        backend_.reset();
    }

    void keys_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("action");  // what the key does on the main screen
        QTest::newRow("Ctrl+S") << QKeySequence(Qt::CTRL | Qt::Key_S) << "save";
        QTest::newRow("Ctrl+Shift+F") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F) << "folder";
        QTest::newRow("F5") << QKeySequence(Qt::Key_F5) << "reload";
        QTest::newRow("Ctrl+L") << QKeySequence(Qt::CTRL | Qt::Key_L) << "plan";
    }
    void keys() {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, action);
        App& app = *w_->app;
        const auto effect = [&] {
            if (action == QLatin1String("reload"))
                return QStringLiteral("reload %1").arg(named<QListWidget>(app, "projects")->count());
            if (action == QLatin1String("plan"))
                return QStringLiteral("plan %1").arg(named<QWidget>(app, "site_plan_view")->isVisible());
            QStringList kinds;
            for (const auto& shown : w_->dialogs.shown) kinds << shown.kind;
            return kinds.join(QLatin1Char(' '));
        };
        const QString before = effect();

        // On the sign-in card none of them does anything.
        press(keys);
        QCOMPARE(effect(), before);

        sign_in(app, kUser, kPassword);
        named<QListWidget>(app, "projects")->setCurrentRow(1);
        backend_->server.set_projects(kUid, json::array({halle3_doc(), project_doc("Neu", json::object()),
                                                         project_doc("Nord", json::object())}));
        const QString signed_in = effect();
        press(keys);
        if (action == QLatin1String("reload")) {
            QCOMPARE(effect(), QStringLiteral("reload 3"));
            // Still signed in as before, still on the project chosen.
            QCOMPARE(named<QLabel>(app, "signed_in_as")->text(), QStringLiteral("Angemeldet als: %1").arg(kUser));
            QCOMPARE(chosen_project(app), QStringLiteral("Nord"));
            QCOMPARE(named<QListWidget>(app, "projects")->currentItem()->text(), QStringLiteral("Nord"));
        } else if (action == QLatin1String("plan")) {
            QCOMPARE(effect(), QStringLiteral("plan 1"));
            press(keys);  // and back to the text
            QCOMPARE(effect(), QStringLiteral("plan 0"));
        } else {
            QCOMPARE(effect(), QStringList({signed_in, action}).join(QLatin1Char(' ')).trimmed());
        }
    }

    // A disabled button's key is dead too.
    void disabled_button_takes_no_key() {
        sign_in(*w_->app, kUser, kPassword);
        w_->dialogs.clear();
        named<QPushButton>(*w_->app, "save")->setEnabled(false);
        named<QPushButton>(*w_->app, "photos")->setEnabled(false);
        press(QKeySequence(Qt::CTRL | Qt::Key_S));
        press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
        QVERIFY(w_->dialogs.shown.isEmpty());
    }

    void tooltips_name_the_keys() {
        QVERIFY(named<QPushButton>(*w_->app, "save")->toolTip().contains(QStringLiteral("(Strg+S)")));
        QVERIFY(named<QPushButton>(*w_->app, "photos")->toolTip().contains(QStringLiteral("(Strg+Umschalt+F)")));
        for (QPushButton* view : w_->app->findChildren<QPushButton*>(QStringLiteral("preview_switch")))
            QVERIFY2(view->toolTip().contains(QStringLiteral("(Strg+L)")), qPrintable(view->toolTip()));
    }
};

QT_TEST_IN_PROGRAM(ShortcutsTest);
#include "shortcuts_test.moc"
