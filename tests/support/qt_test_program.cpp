/*
 * Keeps a table of test classes that fills while the program's globals are constructed, then runs
 * the one class named on the command line. The registering constants call register_qt_test before
 * main starts. main looks up its first argument in the table, builds the kind of application
 * object the entry asks for, makes the test object and returns Qt Test's result as the exit code.
 */
#include "qt_test_program.h"

#include <QApplication>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace testing_support {
namespace {

struct Registered {
    std::string source_file;
    QtTestApplication application;
    std::function<std::unique_ptr<QObject>()> make;
};

// Filled before main() by the test files' constants, whatever their order.
std::map<std::string, Registered>& registry() {
    // Built on the first call, so a constant in another source file can register before this
    // file's own globals are constructed.
    static std::map<std::string, Registered> tests;
    return tests;
}

// "window/cancel_test.cpp" gives "cancel_test"; a path without a slash is taken whole.
std::string stem_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return file.substr(0, file.rfind('.'));
}

}  // namespace

bool register_qt_test(const char* source_file, QtTestApplication application,
                      std::function<std::unique_ptr<QObject>()> make) {
    const bool fresh =
        registry().emplace(stem_of(source_file), Registered{source_file, application, std::move(make)}).second;
    if (!fresh) {
        std::fprintf(stderr, "two test classes named %s\n", stem_of(source_file).c_str());
        std::abort();
    }
    return true;
}

}  // namespace testing_support

int main(int argc, char* argv[]) {
    using namespace testing_support;
    const auto found = argc >= 2 ? registry().find(argv[1]) : registry().end();
    if (found == registry().end()) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test options]\ntests:", argc > 0 ? argv[0] : "tests");
        for (const auto& [name, test] : registry()) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // Qt and Qt Test see the arguments without the test's name, as under QTEST_MAIN.
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    int count = static_cast<int>(arguments.size());
    // An argv ends in a null pointer by convention; count, taken before, leaves it out.
    arguments.push_back(nullptr);

    const Registered& test = found->second;
    std::unique_ptr<QCoreApplication> app;
    if (test.application == QtTestApplication::widgets) {
        app = std::make_unique<QApplication>(count, arguments.data());
    } else {
        app = std::make_unique<QCoreApplication>(count, arguments.data());
    }
    app->setAttribute(Qt::AA_Use96Dpi, true);
    // Made after the application, since widgets need one, and destroyed before it.
    const std::unique_ptr<QObject> object = test.make();
    QTest::setMainSourcePath(test.source_file.c_str(), QT_TESTCASE_BUILDDIR);
    return QTest::qExec(object.get(), count, arguments.data());
}
