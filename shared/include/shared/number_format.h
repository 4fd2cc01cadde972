#pragma once
// printf's %.Nf and %.Ng, correctly rounded and always with a decimal point,
// whatever the process locale. inf, -inf and nan (also a NaN with its sign bit set).

#include <string>

namespace shared {

void append_fixed(std::string& out, double v, int decimals);     // %.{decimals}f
void append_general(std::string& out, double v, int precision);  // %.{precision}g
std::string format_fixed(double v, int decimals);
std::string format_general(double v, int precision);

}  // namespace shared
