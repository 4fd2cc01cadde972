#pragma once
// What the text report and the CSV export share: reading a row's GPS values and
// family for display, and filling cells to a width.

#include <cstddef>
#include <optional>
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

// Fills what was appended since `start` to `width` code points with blanks after it.
// Widths are minimums: a longer content stays whole.
void pad_left_aligned(std::string& out, std::size_t start, std::size_t width);

// Appends `content` (ASCII, such as a number) with blanks before it up to `width`.
void append_right_aligned(std::string& out, std::string_view content, std::size_t width);

// convert_value for the rows of one project, with the unit factors looked up once.
// A unit error gets the point added to its message.
class Conversion {
public:
    Conversion(std::string_view src_unit, std::string_view export_unit);
    std::optional<double> operator()(std::optional<double> v, const PointRow& row) const;

private:
    std::string_view src_unit_, export_unit_;
    std::optional<double> src_factor_, export_factor_;
};

// Prefixes the message of an export failure with the project it happened in.
[[noreturn]] void rethrow_in_project(std::string_view project_name);

}  // namespace shared::cells
