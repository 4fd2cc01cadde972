#pragma once
// Length units, coordinate reading and conversion.

#include <optional>
#include <string>
#include <string_view>

#include "shared/field_value.h"

namespace shared {

// The factor to metres of "m", "cm" or "mm"; no value for any other text.
std::optional<double> unit_factor(std::string_view unit);
bool is_length_unit(std::string_view unit);

// The number reading of `v`, or no value where it cannot be read. Never fails.
std::optional<double> to_float(const FieldValue& v);

// v * factor(src) / factor(tgt). Throws ExportError naming the unit when `v` is
// present and either unit is not a length unit.
std::optional<double> convert_value(std::optional<double> v, std::string_view src_unit, std::string_view tgt_unit);

}  // namespace shared
