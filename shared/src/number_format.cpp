#include "shared/number_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "number_chars.h"

namespace shared {

namespace number_chars {

namespace {

// inf, -inf and nan as printf writes them; to_chars would write "-nan" for a NaN with
// its sign bit set.
char* write_special(char* buf, double v) {
    const char* text = std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf";
    std::size_t length = std::strlen(text);
    std::memcpy(buf, text, length);
    return buf + length;
}

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 uint128;

constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int kFastDecimals = 9;

// |v| rounded to a number of decimals: integer part and decimals as whole numbers.
struct FixedDigits {
    std::uint64_t integer_part = 0;
    std::uint64_t decimals_value = 0;  // below 10^decimals
};

// The rows' numbers are written by these shortcuts in integer arithmetic, exact like
// to_chars but without its general machinery: |v| = m / 2^shift with m the 53-bit
// significand, so the integer part and the decimals, rounded half to even, follow from
// shifts of m. Handles decimals <= 9 and |v| < 2^64; nullopt otherwise.
std::optional<FixedDigits> round_fixed(double v, int decimals) {
    if (decimals < 0 || decimals > kFastDecimals) return std::nullopt;
    // |v| = m / 2^shift, read from the bits: 52 stored bits and the implicit leading one
    // (none for subnormals, whose exponent is that of the smallest normal).
    auto bits = std::bit_cast<std::uint64_t>(v);
    auto biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased_exponent != 0) m |= std::uint64_t{1} << 52;
    int shift = 1075 - (biased_exponent != 0 ? biased_exponent : 1);
    if (shift < -11) return std::nullopt;  // |v| >= 2^64

    FixedDigits d;
    const std::uint64_t scale = kPow10[decimals];
    if (shift <= 0) {
        d.integer_part = m << -shift;  // below 2^64, checked above
        return d;
    }
    std::uint64_t fraction_bits = m;  // with shift >= 64 the integer part is 0
    if (shift < 64) {
        d.integer_part = m >> shift;
        fraction_bits = m & ((std::uint64_t{1} << shift) - 1);
    }
    // fraction_bits / 2^shift < 1, times 10^decimals (< 2^30), rounded half to even.
    if (shift <= 127 - 30) {
        uint128 product = static_cast<uint128>(fraction_bits) * scale;
        uint128 quotient = product >> shift;
        uint128 remainder = product - (quotient << shift);
        uint128 half = static_cast<uint128>(1) << (shift - 1);
        d.decimals_value = static_cast<std::uint64_t>(quotient);
        // On a tie the last written digit decides: the last decimal, or with no
        // decimals the units digit.
        bool last_odd = ((decimals > 0 ? d.decimals_value : d.integer_part) & 1) != 0;
        if (remainder > half || (remainder == half && last_odd)) ++d.decimals_value;
    }  // else: below 2^-44 after scaling, so the decimals round to zero
    if (d.decimals_value == scale) {
        d.decimals_value = 0;
        if (d.integer_part == UINT64_MAX) return std::nullopt;
        ++d.integer_part;
    }
    return d;
}

int digit_count(std::uint64_t n) {
    int count = 1;
    for (std::uint64_t limit = 10; count < 20 && n >= limit; limit *= 10) ++count;
    return count;
}

// Significant digits of the rounded number, 0 when it is zero.
int significant_digits(const FixedDigits& d, int decimals) {
    if (d.integer_part != 0) return digit_count(d.integer_part) + decimals;
    return d.decimals_value != 0 ? digit_count(d.decimals_value) : 0;
}

char* write_digits(char* out, bool negative, const FixedDigits& d, int decimals, bool drop_trailing_zeros) {
    if (negative) *out++ = '-';
    out = std::to_chars(out, out + 20, d.integer_part).ptr;
    std::uint64_t rest = d.decimals_value;
    if (drop_trailing_zeros) {
        while (decimals > 0 && rest % 10 == 0) {
            rest /= 10;
            --decimals;
        }
    }
    if (decimals > 0) {
        *out++ = '.';
        for (int i = decimals - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        out += decimals;
    }
    return out;
}

bool write_fixed_fast(char*& out, double v, int decimals) {
    auto d = round_fixed(v, decimals);
    if (!d) return false;
    out = write_digits(out, std::signbit(v), *d, decimals, false);
    return true;
}

// %.Pg where it comes out in plain notation with at most 9 decimals: the decimal
// exponent X of v rounded to P digits decides on P-1-X decimals, trailing zeros dropped.
// Zero and the exponent notation are left to to_chars.
bool write_general_fast(char*& out, double v, int precision) {
    if (v == 0.0 || precision > kFastDecimals) return false;
    // A first guess at X from the binary exponent (a lower bound), corrected by the
    // digits it gives.
    int binary_exponent = static_cast<int>((std::bit_cast<std::uint64_t>(v) >> 52) & 0x7FF) - 1023;
    int x = static_cast<int>(std::floor(binary_exponent * 0.30102999566398119521));
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (x < -4 || x >= precision) return false;  // exponent notation
        int decimals = precision - 1 - x;
        auto d = round_fixed(v, decimals);
        if (!d) return false;
        int digits = significant_digits(*d, decimals);
        if (digits == precision) {
            out = write_digits(out, std::signbit(v), *d, decimals, true);
            return true;
        }
        x += digits > precision ? 1 : -1;
    }
    return false;
}
#endif

}  // namespace

char* write_fixed(char* buf, double v, int decimals) {
    if (!std::isfinite(v)) return write_special(buf, v);
    if (decimals < 0) decimals = 0;
    if (decimals > kMaxDigits) decimals = kMaxDigits;
#ifdef __SIZEOF_INT128__
    char* out = buf;
    if (write_fixed_fast(out, v, decimals)) return out;
#endif
    return std::to_chars(buf, buf + kBufferSize, v, std::chars_format::fixed, decimals).ptr;
}

char* write_general(char* buf, double v, int precision) {
    if (!std::isfinite(v)) return write_special(buf, v);
    if (precision < 0) precision = 6;
    if (precision == 0) precision = 1;  // as printf: no digits means one
    if (precision > kMaxDigits) precision = kMaxDigits;
#ifdef __SIZEOF_INT128__
    char* out = buf;
    if (write_general_fast(out, v, precision)) return out;
#endif
    return std::to_chars(buf, buf + kBufferSize, v, std::chars_format::general, precision).ptr;
}

char* write_coordinate(char* buf, double v) {
    if (!std::isfinite(v)) return write_special(buf, v);
    const double magnitude = std::fabs(v);
    if (magnitude < 1e-10) {
        char* out = buf;
        if (std::signbit(v)) *out++ = '-';
        *out++ = '0';
        return out;
    }
    // Four decimals reach six significant digits from 10 upwards; below, the decimal
    // exponent of the value rounded to six digits decides how many more are needed.
    int decimals = 4;
    if (magnitude < 10.0) {
        char scientific[32];
        auto written = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                     std::chars_format::scientific, 5);
        const char* exponent_start = std::find(scientific, written.ptr, 'e') + 1;
        if (*exponent_start == '+') ++exponent_start;
        int exponent = 0;
        std::from_chars(exponent_start, written.ptr, exponent);
        decimals = std::max(4, 5 - exponent);
    }
    char* end = write_fixed(buf, v, decimals);
    // Trailing zeros after the point go, and then a bare point.
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    return end;
}

}  // namespace number_chars

void append_fixed(std::string& out, double v, int decimals) {
    char buf[number_chars::kBufferSize];
    out.append(buf, number_chars::write_fixed(buf, v, decimals));
}

void append_general(std::string& out, double v, int precision) {
    char buf[number_chars::kBufferSize];
    out.append(buf, number_chars::write_general(buf, v, precision));
}

void append_coordinate(std::string& out, double v) {
    char buf[number_chars::kBufferSize];
    out.append(buf, number_chars::write_coordinate(buf, v));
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

std::string format_coordinate(double v) {
    std::string s;
    append_coordinate(s, v);
    return s;
}

}  // namespace shared
