// Preloaded (LD_PRELOAD) into the installed program by the install test, since the
// program takes no commands: once its window is up, it signs in with the demo account as
// a user would, prints what the window then shows, one "key: value" line each, and ends
// the program. Everything else (where the settings and the mapping are found) is the
// program's own doing.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>
#include <cstdio>

#include "demo_account.h"
#include "window/app.h"

namespace {

void print(const char* key, const QString& value) {
    std::printf("%s: %s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

user_export::App* find_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("user_export::App")) return static_cast<user_export::App*>(widget);
    }
    return nullptr;
}

void sign_in_and_report() {
    user_export::App* app = find_window();
    if (app == nullptr || !QTest::qWaitForWindowExposed(app)) {
        print("probe", QStringLiteral("kein Fenster"));
        QCoreApplication::exit(3);
        return;
    }
    app->_e_user->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(app->_e_user, QString::fromLatin1(demo_data::kUserName));
    app->_e_pass->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(app->_e_pass, QString::fromLatin1(demo_data::kPassword));
    // Signs in and loads the projects before it returns.
    QTest::keyClick(app->_e_pass, Qt::Key_Return);

    print("card", app->_login_err->text());
    print("status", app->_status->text());
    print("projects", QString::number(app->_lb_proj->count()));
    print("rc", app->_id_format_choice->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    QCoreApplication::exit(0);
}

// Runs as the program's QApplication is made; the window exists once the event loop runs.
void start_probe() { QMetaObject::invokeMethod(qApp, &sign_in_and_report, Qt::QueuedConnection); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start_probe)
