#include "shared/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace shared {
namespace number_format_test {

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

TEST(CoordinateFormat, KeepsSixSignificantDigitsAndFourDecimalsWithoutExponent) {
    struct Coordinate {
        double value;
        const char* want;
    };
    const std::vector<Coordinate> cases = {
        // what %.6g lost: national-grid values, mm of large values, the fourth decimal
        {1234567.0, "1234567"},
        {123456.5, "123456.5"},
        {999999.5, "999999.5"},
        {5334123.4567, "5334123.4567"},
        {691234.5678, "691234.5678"},
        {522.0031, "522.0031"},
        {0.00001, "0.00001"},
        {1e20, "100000000000000000000"},
        // what %.6g already wrote in full stays as it was
        {12345.6, "12345.6"},
        {0.123456, "0.123456"},
        {100.0, "100"},
        {450.0, "450"},
        {-25.0, "-25"},
        {1234.5600000000002, "1234.56"},
        {0.0001, "0.0001"},
        // correctly rounded, an exact tie to the even digit
        {10.03125, "10.0312"},
        {10.03135, "10.0313"},  // stored slightly below the tie
        {1.0000004, "1"},
        {9.9999996, "10"},
        {0.00009999996, "0.0001"},
        {-0.0000123456789, "-0.0000123457"},
        // zero and what is too small to tell from it
        {0.0, "0"},
        {-0.0, "-0"},
        {1e-10, "0.0000000001"},
        {9.9e-11, "0"},
        {-1e-11, "-0"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {-kNaN, "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_coordinate(c.value), c.want) << c.value;
    }
}

// The row loops take shortcuts for the common cases; they must agree with to_chars,
// which rounds the exact binary value, on every kind of double.
std::vector<double> sample_doubles() {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -0.5,
                                  9.99995,
                                  0.99999999995,
                                  4.9e-324,
                                  2.2250738585072014e-308,
                                  18446744073709549568.0,
                                  18446744073709551616.0,
                                  9007199254740993.0,
                                  1e19,
                                  0.125,
                                  999999.5,
                                  99999.95,
                                  0.000099999995,
                                  0.0001,
                                  1e-5};
    for (int i = 0; i < 20000; ++i) {
        // any bit pattern with a binary exponent from -80 to 70
        std::uint64_t bits = next();
        std::uint64_t exponent = 1023 - 80 + (next() % 151);
        bits = (bits & 0x800FFFFFFFFFFFFFULL) | (exponent << 52);
        values.push_back(std::bit_cast<double>(bits));
        // small dyadic fractions, many of them exact decimal ties
        double dyadic = std::ldexp(static_cast<double>(next() % 100000), -static_cast<int>(next() % 24));
        values.push_back(next() % 2 ? dyadic : -dyadic);
        // short decimals and values just below a power of ten, where rounding carries
        double decimal = static_cast<double>(next() % 10000000) / std::pow(10.0, next() % 13);
        values.push_back(decimal);
        double below = (std::pow(10.0, next() % 10) - 0.5) / std::pow(10.0, next() % 12);
        values.push_back(-below);
    }
    return values;
}

TEST(FixedFormat, AgreesWithToCharsAcrossTheRange) {
    for (double v : sample_doubles()) {
        for (int decimals : {0, 1, 2, 4, 6, 7, 9, 12}) {
            char buf[400];
            auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
            ASSERT_EQ(format_fixed(v, decimals), std::string(buf, end)) << std::hexfloat << v << " with " << decimals;
        }
    }
}

TEST(GeneralFormat, AgreesWithToCharsAcrossTheRange) {
    for (double v : sample_doubles()) {
        for (int precision : {0, 1, 2, 6, 9, 12}) {
            char buf[400];
            auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision).ptr;
            ASSERT_EQ(format_general(v, precision), std::string(buf, end))
                << std::hexfloat << v << " with " << precision;
        }
    }
}

TEST(FixedFormat, AppendsToWhatIsThere) {
    std::string out = "X=";
    append_fixed(out, 2.0, 1);
    append_general(out, 0.5, 6);
    append_coordinate(out, 0.25);
    EXPECT_EQ(out, "X=2.00.50.25");
}

}  // namespace number_format_test
}  // namespace shared
