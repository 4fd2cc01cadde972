#pragma once
// printf's %.Nf and %.Ng, correctly rounded and always with a decimal point,
// whatever the process locale. inf, -inf and nan (also a NaN with its sign bit set).

#include <string>

namespace shared {

void append_fixed(std::string& out, double v, int decimals);     // %.{decimals}f
void append_general(std::string& out, double v, int precision);  // %.{precision}g
std::string format_fixed(double v, int decimals);
std::string format_general(double v, int precision);

// A coordinate for other software, never with fewer digits than the text report shows:
// at least six significant digits and at least four decimals, correctly rounded, in
// plain decimal notation (no exponent), trailing zeros and a bare point removed.
// A magnitude below 1e-10 is written 0 (-0 with a minus sign); inf, -inf and nan as above.
void append_coordinate(std::string& out, double v);
std::string format_coordinate(double v);

}  // namespace shared
