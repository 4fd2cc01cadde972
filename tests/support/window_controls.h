#pragma once
// The window's controls, found by their object names as a user finds them by sight:
// `named<QLineEdit>(app, "user")`. A name that is missing ends the test at once, naming it.

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace testing_support {

template <class Widget>
Widget* named(const QObject& window, const char* name) {
    auto* found = window.findChild<Widget*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("the window has no %s named \"%s\"", Widget::staticMetaObject.className(), name);
    return found;
}

}  // namespace testing_support
