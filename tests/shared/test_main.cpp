// Runs the shared tests, optionally under a process locale given in SHARED_TEST_LOCALE,
// so that the exports are checked the way the window runs them: under the user's locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* wanted = std::getenv("SHARED_TEST_LOCALE"); wanted && *wanted) {
        if (std::setlocale(LC_ALL, wanted) == nullptr) {
            std::fprintf(stderr, "Locale %s fehlt auf diesem Rechner; tools/setup.sh erzeugt sie.\n", wanted);
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
