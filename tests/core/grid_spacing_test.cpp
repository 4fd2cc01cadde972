// Round steps: the grid's spacing for an extent, the scale bar's length, and how a grid
// value is written.
#include "core/grid_spacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "qstring_printer.h"

namespace user_export {
namespace grid_spacing_test {

// 1, 2 or 5 × 10ⁿ, within rounding.
bool is_round(double step) {
    const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double mantissa = step / decade;
    for (double m : {1.0, 2.0, 5.0}) {
        if (std::abs(mantissa - m) < 1e-9) return true;
    }
    return false;
}

// The next smaller round step: 5 → 2 → 1 → 0.5.
double smaller_round(double step) {
    const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double mantissa = std::round(step / decade);
    return mantissa == 5 ? 2 * decade : mantissa == 2 ? decade : 0.5 * decade;
}

TEST(GridSpacing, TableOfExtents) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double extent;
        int lines;
        double spacing;
    };
    const std::vector<Case> cases = {
        {100, 10, 10},
        {95, 10, 10},
        {101, 10, 20},
        {150, 10, 20},
        {200, 10, 20},
        {201, 10, 50},
        {500, 10, 50},
        {501, 10, 100},
        {1, 10, 0.1},
        {0.3, 10, 0.05},
        {0.003, 10, 0.0005},
        {7, 1, 10},
        {1e6, 8, 200000},
        {1234567, 8, 200000},
        {5e9, 8, 1e9},
        {0.7, 7, 0.1},
        // Nothing to divide: a step of one unit.
        {0, 10, 1},
        {-5, 10, 1},
        {nan, 10, 1},
        {inf, 10, 1},
        {100, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extent << " in " << c.lines << " lines");
        EXPECT_NEAR(grid_spacing(c.extent, c.lines), c.spacing, c.spacing * 1e-12);
    }
}

// For any extent: a round step, no more lines than asked, and the next smaller round
// step would need more.
TEST(GridSpacing, TheSmallestRoundStepThatFits) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> exponent(-4, 9);
    std::uniform_int_distribution<int> lines(1, 20);
    for (int i = 0; i < 5000; ++i) {
        const double extent = std::pow(10.0, exponent(random));
        const int n = lines(random);
        const double step = grid_spacing(extent, n);
        SCOPED_TRACE(testing::Message() << extent << " in " << n << " lines: " << step);
        EXPECT_TRUE(is_round(step));
        EXPECT_LE(extent / step, n * (1 + 1e-9));
        EXPECT_GT(extent / smaller_round(step), n * (1 - 1e-9));
    }
}

TEST(GridSpacing, ScaleBarLength) {
    struct Case {
        double longest;
        double length;
    };
    const std::vector<Case> cases = {
        {150, 100},   {99.9, 50},   {100, 100}, {0.7, 0.5}, {0.0013, 0.001},
        {1999, 1000}, {2000, 2000}, {4.99, 2},  {0, 1},     {-3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longest);
        EXPECT_NEAR(round_length_at_most(c.longest), c.length, c.length * 1e-12);
    }
}

TEST(GridSpacing, ValuesWithTheStepsDecimals) {
    struct Case {
        double value;
        double step;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1200, 100, "1200"},
        {5432100, 500, "5432100"},
        {0.5, 0.5, "0.5"},
        {3 * 0.1, 0.1, "0.3"},  // 0.30000000000000004
        {0.002, 0.002, "0.002"},
        {-0.05, 0.05, "-0.05"},
        {-2000, 1000, "-2000"},
        // Zero is written without a sign, also when it comes out of rounding as -0.
        {-0.0, 1, "0"},
        {-1e-17, 0.1, "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(step_value_text(c.value, c.step), QString::fromLatin1(c.text));
    }
}

}  // namespace grid_spacing_test
}  // namespace user_export
