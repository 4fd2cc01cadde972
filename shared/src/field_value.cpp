#include "shared/field_value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace shared {

FieldValue FieldValue::list(FieldList items) { return FieldValue{Variant{std::move(items)}}; }
FieldValue FieldValue::map(FieldMap members) { return FieldValue{Variant{std::move(members)}}; }

const FieldValue* find_member(const FieldMap& map, std::string_view key) {
    for (const auto& m : map) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

bool is_empty(const FieldValue& v) {
    struct Visitor {
        bool operator()(const Absent&) const { return true; }
        bool operator()(const std::string& s) const { return s.empty(); }
        bool operator()(std::int64_t n) const { return n == 0; }
        // -0.0 == 0.0 holds; a NaN compares unequal and so counts as a value.
        bool operator()(double d) const { return d == 0.0; }
        bool operator()(bool b) const { return !b; }
        bool operator()(const FieldList& l) const { return l.empty(); }
        bool operator()(const FieldMap& m) const { return m.empty(); }
    };
    return std::visit(Visitor{}, v.value);
}

std::optional<double> read_number(const FieldValue& v) {
    if (const auto* d = v.get_if<double>()) return *d;
    if (const auto* n = v.get_if<std::int64_t>()) return static_cast<double>(*n);
    if (const auto* b = v.get_if<bool>()) return *b ? 1.0 : 0.0;
    if (const auto* s = v.get_if<std::string>()) return parse_decimal(*s);
    return std::nullopt;
}

namespace {

bool ieq(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a decimal text that from_chars could not represent lies above the largest
// double (-> infinity) or below the smallest one (-> zero). `mantissa` holds digits and at
// most one point, `exponent_text` an optional sign and digits; the mantissa is not zero.
bool overflows(std::string_view mantissa, std::string_view exponent_text) {
    // Decimal position of the first non-zero digit: 0 for the units digit, -1 for tenths.
    std::size_t point = mantissa.find('.');
    if (point == std::string_view::npos) point = mantissa.size();
    std::size_t first = mantissa.find_first_not_of("0.");
    long long position = first < point ? static_cast<long long>(point - first) - 1
                                       : -static_cast<long long>(first - point);
    // The exponent can have any number of digits; saturate well beyond the double range.
    long long exponent = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < exponent_text.size() && (exponent_text[i] == '+' || exponent_text[i] == '-')) {
        negative = exponent_text[i] == '-';
        ++i;
    }
    for (; i < exponent_text.size(); ++i) {
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (exponent_text[i] - '0');
    }
    if (negative) exponent = -exponent;
    return position + exponent > 0;
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);  // from_chars takes no '+', and the sign is applied below
    }
    if (text.empty()) return std::nullopt;

    if (ieq(text, "inf") || ieq(text, "infinity")) {
        double inf = std::numeric_limits<double>::infinity();
        return negative ? -inf : inf;
    }
    if (ieq(text, "nan")) {
        // "-nan" keeps its sign bit, as the C library reads it.
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    }

    // digits with at most one point (at least one digit), then an optional exponent
    std::size_t i = 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (is_digit(text[i])) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    std::string_view mantissa = text.substr(0, i);
    std::string_view exponent_text;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t exp_digits_start = j;
        while (j < text.size() && is_digit(text[j])) ++j;
        if (j == exp_digits_start || j != text.size()) return std::nullopt;
        exponent_text = text.substr(i + 1);
    }

    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = overflows(mantissa, exponent_text) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace shared
