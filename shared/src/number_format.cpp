#include "shared/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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

constexpr std::uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};
#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 uint128;
constexpr int kFastDecimals = 9;

// %.Nf for N <= 9 and |v| < 2^64 in integer arithmetic: v = m * 2^e exactly, so the
// integer part and the N decimals, rounded half to even, follow from shifts of m. The
// result is the same as to_chars gives, only without its general machinery.
bool write_fixed_fast(char*& out, double v, int decimals) {
    int exponent = 0;
    double fraction = std::frexp(std::fabs(v), &exponent);  // |v| = fraction * 2^exponent
    if (exponent > 64) return false;
    // m: the 53-bit significand as an integer; |v| = m * 2^(exponent - 53)
    auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    int shift = 53 - exponent;  // |v| = m / 2^shift

    std::uint64_t integer_part = 0;
    std::uint64_t decimals_value = 0;
    const std::uint64_t scale = kPow10[decimals];
    if (shift <= 0) {
        integer_part = m << -shift;  // exponent <= 64, so it fits
    } else {
        std::uint64_t fraction_bits = 0;
        if (shift < 64) {
            integer_part = m >> shift;
            fraction_bits = m & ((std::uint64_t{1} << shift) - 1);
        } else {
            fraction_bits = m;  // the integer part is 0
        }
        // fraction_bits / 2^shift < 1, times 10^decimals, rounded half to even.
        if (shift <= 127 - 30) {
            uint128 product = static_cast<uint128>(fraction_bits) * scale;
            uint128 quotient = product >> shift;
            uint128 remainder = product - (quotient << shift);
            uint128 half = static_cast<uint128>(1) << (shift - 1);
            decimals_value = static_cast<std::uint64_t>(quotient);
            // On a tie the last written digit decides: the last decimal, or with no
            // decimals the units digit.
            bool last_odd = ((decimals > 0 ? decimals_value : integer_part) & 1) != 0;
            if (remainder > half || (remainder == half && last_odd)) {
                ++decimals_value;
            }
        }  // else: below 2^-44 after scaling, so the decimals round to zero
        if (decimals_value == scale) {
            decimals_value = 0;
            if (integer_part == UINT64_MAX) return false;
            ++integer_part;
        }
    }

    if (std::signbit(v)) *out++ = '-';
    out = std::to_chars(out, out + 20, integer_part).ptr;
    if (decimals > 0) {
        *out++ = '.';
        for (int i = decimals - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + decimals_value % 10);
            decimals_value /= 10;
        }
        out += decimals;
    }
    return true;
}
#endif

}  // namespace

char* write_fixed(char* buf, double v, int decimals) {
    if (!std::isfinite(v)) return write_special(buf, v);
    if (decimals < 0) decimals = 0;
    if (decimals > kMaxDigits) decimals = kMaxDigits;
#ifdef __SIZEOF_INT128__
    char* out = buf;
    if (decimals <= kFastDecimals && write_fixed_fast(out, v, decimals)) return out;
#endif
    return std::to_chars(buf, buf + kBufferSize, v, std::chars_format::fixed, decimals).ptr;
}

char* write_general(char* buf, double v, int precision) {
    if (!std::isfinite(v)) return write_special(buf, v);
    if (precision < 0) precision = 6;
    if (precision > kMaxDigits) precision = kMaxDigits;
    return std::to_chars(buf, buf + kBufferSize, v, std::chars_format::general, precision).ptr;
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
