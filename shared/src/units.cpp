#include "shared/units.h"

#include <string>

#include "shared/export_error.h"

namespace shared {

std::optional<double> unit_factor(std::string_view unit) {
    // Exact and case-sensitive: "M" is no unit.
    if (unit == "m") return 1.0;
    if (unit == "cm") return 0.01;
    if (unit == "mm") return 0.001;
    return std::nullopt;
}

bool is_length_unit(std::string_view unit) { return unit_factor(unit).has_value(); }

std::optional<double> to_float(const FieldValue& v) { return read_number(v); }

namespace {

[[noreturn]] void throw_unknown_unit(std::string_view unit) {
    throw ExportError("Unbekannte Längeneinheit „" + std::string(unit) + "“ (erlaubt sind m, cm und mm)");
}

}  // namespace

std::optional<double> convert_value(std::optional<double> v, std::string_view src_unit, std::string_view tgt_unit) {
    if (!v) return std::nullopt;  // units are not looked at without a value
    auto src = unit_factor(src_unit);
    if (!src) throw_unknown_unit(src_unit);
    auto tgt = unit_factor(tgt_unit);
    if (!tgt) throw_unknown_unit(tgt_unit);
    // Two rounded steps in this order, even for equal units, so that every caller
    // gets the same last bit.
    double metres = *v * *src;
    return metres / *tgt;
}

}  // namespace shared
