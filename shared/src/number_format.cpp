#include "shared/number_format.h"

#include <array>
#include <charconv>
#include <cmath>

namespace shared {

namespace {

// Room for the longest %.Nf of a double (309 integer digits) with the decimals we use.
constexpr int kMaxDecimals = 40;
using Buffer = std::array<char, 400>;

// inf, -inf and nan as printf writes them; to_chars would write "-nan" for a NaN with
// its sign bit set.
bool append_special(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "nan";
        return true;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

}  // namespace

void append_fixed(std::string& out, double v, int decimals) {
    if (append_special(out, v)) return;
    if (decimals < 0) decimals = 0;
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    Buffer buf;
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v,
                                   std::chars_format::fixed, decimals);
    out.append(buf.data(), end);
}

void append_general(std::string& out, double v, int precision) {
    if (append_special(out, v)) return;
    if (precision < 0) precision = 6;
    if (precision > kMaxDecimals) precision = kMaxDecimals;
    Buffer buf;
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v,
                                   std::chars_format::general, precision);
    out.append(buf.data(), end);
}

std::string format_fixed(double v, int decimals) {
    std::string s;
    append_fixed(s, v, decimals);
    return s;
}

std::string format_general(double v, int precision) {
    std::string s;
    append_general(s, v, precision);
    return s;
}

}  // namespace shared
