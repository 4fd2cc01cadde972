// The number reading of stored values: a coordinate or GPS value stored as text is read
// by the decimal rule; the result must be what the C library's strtod reads from the
// same text wherever the rule accepts it.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "shared/field_value.h"
#include "shared/units.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != lower[i]) return false;
    }
    return true;
}

// The texts the rule accepts, after blanks at the ends: an optional sign, then inf,
// infinity or nan in any case, or digits with at most one point (one digit at least)
// and an optional exponent.
bool accepted(std::string_view t) {
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    if (equals_ignoring_case(t, "inf") || equals_ignoring_case(t, "infinity") || equals_ignoring_case(t, "nan"))
        return true;
    std::size_t i = 0, digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i == t.size()) return true;
    if (t[i] != 'e' && t[i] != 'E') return false;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    return i > exponent_start && i == t.size();
}

bool same_number(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<double> read = shared::parse_decimal(text);

    // A stored text goes the same way through every reader of values.
    const auto stored = shared::FieldValue::text(text);
    const auto as_value = shared::read_number(stored);
    const auto as_coordinate = shared::to_float(stored);
    FUZZ_CHECK(as_value.has_value() == read.has_value() && as_coordinate.has_value() == read.has_value());
    if (read) FUZZ_CHECK(same_number(*as_value, *read) && same_number(*as_coordinate, *read));

    std::string_view trimmed = text;
    while (!trimmed.empty() && is_blank(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && is_blank(trimmed.back())) trimmed.remove_suffix(1);
    FUZZ_CHECK(read.has_value() == accepted(trimmed));
    if (read) {
        const std::string c_text(trimmed);
        char* end = nullptr;
        const double expected = std::strtod(c_text.c_str(), &end);
        FUZZ_CHECK(end == c_text.c_str() + c_text.size());
        FUZZ_CHECK(same_number(*read, expected));
    }
    return 0;
}
