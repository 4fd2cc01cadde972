#pragma once
// Several Qt Test classes in one program, so that a folder of tests is compiled, moc'ed and
// linked once instead of once a class. Each class registers itself under its file's name
// ("cancel_test" for cancel_test.cpp); the program's first argument names the class to run,
// the rest are Qt Test's own. Each class still runs in a process of its own, as with
// QTEST_MAIN, and under the same application object.

#include <QObject>
#include <functional>
#include <memory>

namespace testing_support {

enum class QtTestApplication { widgets, core };

// Registers a test class; returns true so that a namespace-scope constant can call it.
bool register_qt_test(const char* source_file, QtTestApplication application,
                      std::function<std::unique_ptr<QObject>()> make);

}  // namespace testing_support

// In place of QTEST_MAIN(TestClass).
#define QT_TEST_IN_PROGRAM(TestClass)                                                              \
    [[maybe_unused]] static const bool registered_##TestClass = testing_support::register_qt_test( \
        __FILE__, testing_support::QtTestApplication::widgets, [] { return std::make_unique<TestClass>(); })

// In place of QTEST_GUILESS_MAIN(TestClass).
#define QT_GUILESS_TEST_IN_PROGRAM(TestClass)                                                      \
    [[maybe_unused]] static const bool registered_##TestClass = testing_support::register_qt_test( \
        __FILE__, testing_support::QtTestApplication::core, [] { return std::make_unique<TestClass>(); })
