#include "shared/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace shared {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    double value;
    int digits;
    const char* want;
};

TEST(FixedFormat, WritesLikePrintfF) {
    const std::vector<Case> cases = {
        {1.03125, 4, "1.0312"},  // exact tie goes to the even digit
        {1.03135, 4, "1.0313"},  // stored slightly below the tie: nearest, not even
        {0.25, 1, "0.2"},
        {0.75, 1, "0.8"},
        {0.35, 1, "0.3"},  // 0.35 is stored slightly below
        {519.4, 1, "519.4"},
        {12.5, 1, "12.5"},
        {1234.56, 4, "1234.5600"},
        {-25.0, 4, "-25.0000"},
        {-0.0, 4, "-0.0000"},
        {-0.00001, 4, "-0.0000"},
        {0.0, 6, "0.000000"},
        {48.1371234, 6, "48.137123"},
        {48.1371234, 7, "48.1371234"},
        {11.5754321, 7, "11.5754321"},
        {1234567891.0, 4, "1234567891.0000"},
        {1e20, 6, "100000000000000000000.000000"},
        {123.39999999999999, 4, "123.4000"},
        {kInf, 4, "inf"},
        {-kInf, 1, "-inf"},
        {kNaN, 6, "nan"},
        {-kNaN, 7, "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_fixed(c.value, c.digits), c.want) << c.value << " with " << c.digits;
    }
}

TEST(GeneralFormat, WritesLikePrintfG) {
    const std::vector<Case> cases = {
        {12345.6, 6, "12345.6"},
        {1234567.0, 6, "1.23457e+06"},
        {123456.5, 6, "123456"},  // tie to even
        {999999.5, 6, "1e+06"},
        {0.00001, 6, "1e-05"},
        {0.0001, 6, "0.0001"},
        {100.0, 6, "100"},
        {450.0, 6, "450"},
        {-25.0, 6, "-25"},
        {0.0, 6, "0"},
        {-0.0, 6, "-0"},
        {123.39999999999999, 6, "123.4"},
        {699.9999999999999, 6, "700"},
        {1234.56, 6, "1234.56"},
        {1e300, 6, "1e+300"},
        {-1.5e-300, 6, "-1.5e-300"},
        {kInf, 6, "inf"},
        {-kInf, 6, "-inf"},
        {-kNaN, 6, "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_general(c.value, c.digits), c.want) << c.value;
    }
}

TEST(FixedFormat, AppendsToWhatIsThere) {
    std::string out = "X=";
    append_fixed(out, 2.0, 1);
    append_general(out, 0.5, 6);
    EXPECT_EQ(out, "X=2.00.5");
}

}  // namespace
}  // namespace shared
