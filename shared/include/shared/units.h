#pragma once
// Length units, coordinate reading and conversion, stored times, row normalisation.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/field_value.h"
#include "shared/records.h"

namespace shared {

// The factor to metres of "m", "cm" or "mm"; no value for any other text.
std::optional<double> unit_factor(std::string_view unit);
bool is_length_unit(std::string_view unit);

// The number reading of `v`, or no value where it cannot be read. Never fails.
std::optional<double> to_float(const FieldValue& v);

// v * factor(src) / factor(tgt). Throws ExportError naming the unit when `v` is
// present and either unit is not a length unit.
std::optional<double> convert_value(std::optional<double> v, std::string_view src_unit,
                                    std::string_view tgt_unit);

// "DD.MM.YYYY  HH:MM UTC" for an ISO 8601 date-time (offset applied), "—" for the
// empty text, the text itself where it cannot be read. Never fails.
std::string fmt_ts(std::string_view ts);

// The decoded "rows" member of a project document as point rows. Throws ExportError
// when it is a non-zero number or true.
std::vector<PointRow> parse_firestore_rows(const FieldValue& rows_raw);

// One member of a point's map as parse_firestore_rows reads it, for readers that fill a
// row member by member: "id", "x", "y", "z", "lat", "lon", "alt" and "family" set their
// field of `row`; every other key is none of the point's members and is ignored.
bool is_point_member(std::string_view key);
void set_point_member(PointRow& row, std::string_view key, FieldValue value);

}  // namespace shared
