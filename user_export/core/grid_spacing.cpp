/*
 * Picks round numbers by scaling a power of ten by 1, 2 or 5, and writes values with the decimals
 * that power calls for. Both searches tolerate tiny rounding errors. decade_of, which they share
 * with step_decimals, needs a positive finite value, so each caller turns others away first.
 */
#include "core/grid_spacing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "shared/number_format.h"

namespace user_export {
namespace {

constexpr std::array<double, 3> kMantissas{1.0, 2.0, 5.0};
// Quotients such as 0.3 / 0.1 miss a whole number by a few units in the last place.
constexpr double kSlack = 1e-9;

int decade_of(double value) { return static_cast<int>(std::floor(std::log10(value) + kSlack)); }

}  // namespace

double grid_spacing(double extent, int target_lines) {
    if (!(extent > 0) || !std::isfinite(extent) || target_lines < 1) return 1.0;
    const double least = extent / target_lines;
    const double decade = std::pow(10.0, decade_of(least));
    // For an extent of 130 and 10 lines, `least` is 13 and the decade 10: 10 is too small, 20 is
    // taken.
    for (double mantissa : kMantissas) {
        if (mantissa * decade >= least * (1 - kSlack)) return mantissa * decade;
    }
    // Reached when `least` lies above five decades: 60 gives 100.
    return 10 * decade;
}

double round_length_at_most(double longest) {
    if (!(longest > 0) || !std::isfinite(longest)) return 1.0;
    const double decade = std::pow(10.0, decade_of(longest));
    double length = decade;
    for (double mantissa : kMantissas) {
        if (mantissa * decade <= longest * (1 + kSlack)) length = mantissa * decade;
    }
    return length;
}

int step_decimals(double step) {
    if (!(step > 0) || !std::isfinite(step)) return 0;
    return std::max(0, -decade_of(step));
}

QString step_value_text(double value, double step) {
    // At step 0.5 a value of -0.04 becomes "-0.0"; dropping the sign leaves "0.0".
    const std::string text = shared::format_fixed(value, step_decimals(step));
    // A negative zero from rounding is written as the grid's 0.
    if (text.find_first_not_of("-0.") == std::string::npos) return QString::fromStdString(text.substr(text[0] == '-'));
    return QString::fromStdString(text);
}

}  // namespace user_export
