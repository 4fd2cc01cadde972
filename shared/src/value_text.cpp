/*
 * Turns field values into text: numbers in their shortest exact form, and values of each kind as a
 * German phrase for messages.
 */
#include "value_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace shared {

std::string float_text(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    std::array<char, 64> buf;
    double mag = std::fabs(d);
    // Zero is named apart, as it lies below 1e-4 but must not get an exponent.
    bool plain = mag == 0.0 || (mag >= 1e-4 && mag < 1e16);
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), d,
                                   plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string s(buf.data(), end);
    // Fixed form writes 5.0 as "5"; the suffix keeps it distinct from an integer. Exponent forms
    // such as "1e-05" stay as they are.
    if (plain && s.find('.') == std::string::npos) s += ".0";
    return s;
}

std::string describe_value(const FieldValue& v) {
    if (const auto* s = v.get_if<std::string>()) return "der Text „" + *s + "“";
    if (const auto* n = v.get_if<std::int64_t>()) return "die Zahl " + std::to_string(*n);
    if (const auto* d = v.get_if<double>()) return "die Zahl " + float_text(*d);
    if (const auto* b = v.get_if<bool>()) return std::string("der Wahrheitswert ") + (*b ? "true" : "false");
    if (v.get_if<FieldList>() != nullptr) return "eine Liste";
    if (v.get_if<FieldMap>() != nullptr) return "eine Zuordnung";
    return "kein Wert";
}

}  // namespace shared
