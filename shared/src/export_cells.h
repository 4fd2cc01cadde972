#pragma once
// What the text report and the CSV export share: reading a row's GPS values and
// family for display, and filling cells to a width.

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/field_value.h"
#include "shared/records.h"

namespace shared::cells {

// The number reading of a non-empty GPS value; throws ExportError naming the value,
// its column and the point.
double gps_number(const FieldValue& v, std::string_view column, const PointRow& row);

// Appends the family with every "tag" removed (one pass, left to right, so a "tag"
// that only appears through a removal stays). Nothing for an empty family; throws
// ExportError for a non-empty one that is not a text.
void append_family(std::string& out, const FieldValue& family, const PointRow& row);

// Fills what was appended since `start` to `width` code points: blanks after it
// (left-aligned) or before it (right-aligned). Longer contents stay whole.
void pad_left_aligned(std::string& out, std::size_t start, std::size_t width);
void pad_right_aligned(std::string& out, std::size_t start, std::size_t width);

// Converts a coordinate; a unit error gets the point added to its message.
std::optional<double> converted(std::optional<double> v, std::string_view src_unit,
                                std::string_view export_unit, const PointRow& row);

// Prefixes the message of an export failure with the project it happened in.
[[noreturn]] void rethrow_in_project(const std::string& project_name);

}  // namespace shared::cells
