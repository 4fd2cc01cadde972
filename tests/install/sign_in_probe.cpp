// Preloaded (LD_PRELOAD) into the installed program by the install test, since the
// program takes no commands: once its window is up, it signs in with the demo account as
// a user would, prints what the window then shows, one "key: value" line each, and ends
// the program. It finds the window's controls by their object names, as the tests do;
// it knows nothing of the window's class. Everything else (where the settings and the
// mapping are found) is the program's own doing.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>
#include <cstdio>

#include "demo_account.h"

namespace {

void print(const char* key, const QString& value) {
    std::printf("%s: %s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// The top-level window that holds the sign-in card.
QWidget* find_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->findChild<QWidget*>(QStringLiteral("sign_in_card")) != nullptr) return widget;
    }
    return nullptr;
}

void sign_in_and_report() {
    QWidget* window = find_window();
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
        print("probe", QStringLiteral("kein Fenster"));
        QCoreApplication::exit(3);
        return;
    }
    auto* user = window->findChild<QLineEdit*>(QStringLiteral("user"));
    auto* password = window->findChild<QLineEdit*>(QStringLiteral("password"));
    auto* message = window->findChild<QLabel*>(QStringLiteral("sign_in_message"));
    auto* status = window->findChild<QLabel*>(QStringLiteral("status"));
    auto* projects = window->findChild<QListWidget*>(QStringLiteral("projects"));
    auto* id_format = window->findChild<QComboBox*>(QStringLiteral("id_format"));
    if (!user || !password || !message || !status || !projects || !id_format) {
        print("probe", QStringLiteral("Bedienelemente fehlen"));
        QCoreApplication::exit(4);
        return;
    }
    user->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(user, QString::fromLatin1(demo_data::kUserName));
    password->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(password, QString::fromLatin1(demo_data::kPassword));
    // Signs in before it returns; the projects arrive afterwards, counted on the status
    // line until all are there.
    QTest::keyClick(password, Qt::Key_Return);
    QElapsedTimer waited;
    waited.start();
    while (status->text().startsWith(QStringLiteral("Lade Projekte")) && waited.elapsed() < 60'000) QTest::qWait(20);

    print("card", message->text());
    print("status", status->text());
    print("projects", QString::number(projects->count()));
    print("rc", id_format->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    QCoreApplication::exit(0);
}

// Runs as the program's QApplication is made; the window exists once the event loop runs.
void start_probe() { QMetaObject::invokeMethod(qApp, &sign_in_and_report, Qt::QueuedConnection); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start_probe)
