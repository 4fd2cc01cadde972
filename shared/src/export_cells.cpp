/*
 * Turns the field values of a point row into export text and converts its coordinates between
 * units. Failures become ExportError messages built from the inside out: the cell helpers name the
 * point, then rethrow_in_project, called from a catch block around a project, puts the project in
 * front.
 */
#include "export_cells.h"

#include <exception>

#include "shared/export_error.h"
#include "shared/units.h"
#include "shared/utf8.h"
#include "value_text.h"

namespace shared::cells {

namespace {

std::string point_name(const PointRow& row) { return "Punkt „" + row.id + "“"; }

}  // namespace

double gps_number(const FieldValue& v, std::string_view column, const PointRow& row) {
    // Numeric text passes as well as numbers, and true reads as 1. Zero and empty text count as
    // empty, so callers test is_empty first to leave such cells blank.
    if (auto number = read_number(v)) return *number;
    throw ExportError(point_name(row) + ": " + std::string(column) + " ist keine Zahl, sondern " + describe_value(v));
}

void append_family(std::string& out, const FieldValue& family, const PointRow& row) {
    // Zero and false are empty too and give nothing, while a family of 5 throws below.
    if (is_empty(family)) return;
    const auto* text = family.get_if<std::string>();
    if (text == nullptr) {
        throw ExportError(point_name(row) + ": Familie ist kein Text, sondern " + describe_value(family));
    }
    std::string_view rest = *text;
    for (;;) {
        auto found = rest.find("tag");
        // With no match left, found is npos and substr yields the whole remainder, so the append
        // must precede the break. "tatagg" gives "ta", then "g": the result "tag" is not searched
        // again.
        out.append(rest.substr(0, found));
        if (found == std::string_view::npos) break;
        rest.remove_prefix(found + 3);
    }
}

void pad_left_aligned(std::string& out, std::size_t start, std::size_t width) {
    // Counts code points because an umlaut takes two bytes but one column.
    std::size_t length = utf8::count_code_points(std::string_view(out).substr(start));
    if (length < width) out.append(width - length, ' ');
}

void append_right_aligned(std::string& out, std::string_view content, std::size_t width) {
    if (content.size() < width) out.append(width - content.size(), ' ');
    out += content;
}

// Keeps views of both unit names, so their texts must outlive this object.
Conversion::Conversion(std::string_view src_unit, std::string_view export_unit)
    : src_unit_(src_unit),
      export_unit_(export_unit),
      src_factor_(unit_factor(src_unit)),
      export_factor_(unit_factor(export_unit)) {}

std::optional<double> Conversion::operator()(std::optional<double> v, const PointRow& row) const {
    if (!v) return std::nullopt;
    // Same order of operations as convert_value, so both paths round alike.
    if (src_factor_ && export_factor_) return *v * *src_factor_ / *export_factor_;
    // Reached only with a coordinate present and an unknown unit; rows without coordinates never
    // report a bad unit.
    try {
        return convert_value(v, src_unit_, export_unit_);  // fails, naming the unit
    } catch (const ExportError& e) {
        throw ExportError(point_name(row) + ": " + e.what());
    }
}

void rethrow_in_project(std::string_view project_name) {
    try {
        // Needs an exception in flight, otherwise the program terminates. Types other than
        // ExportError pass through unchanged.
        throw;
    } catch (const ExportError& e) {
        throw ExportError("Projekt „" + std::string(project_name) + "“, " + e.what());
    }
}

}  // namespace shared::cells
