// When the run asks for a locale with a decimal comma, make sure it is really in force,
// so that the number checks of this run are not silently made under "C".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

TEST(ProcessLocale, RequestedLocaleIsInForce) {
    const char* wanted = std::getenv("SHARED_TEST_LOCALE");
    if (wanted == nullptr || *wanted == '\0') GTEST_SKIP() << "run under the C locale";
    std::string current = std::setlocale(LC_NUMERIC, nullptr);
    EXPECT_EQ(current, wanted);
    if (std::string(wanted).rfind("de_", 0) == 0) {
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    }
}
