#pragma once
// The point rows of one project document.

#include <string_view>
#include <vector>

#include "shared/field_value.h"
#include "shared/records.h"

namespace shared {

// The decoded "rows" member of a project document as point rows. Throws ExportError
// when it is a non-zero number or true.
std::vector<PointRow> parse_firestore_rows(const FieldValue& rows_raw);

// One member of a point's map as parse_firestore_rows reads it, for readers that fill a
// row member by member: "id", "x", "y", "z", "lat", "lon", "alt" and "family" set their
// field of `row`; every other key is none of the point's members and is ignored.
bool is_point_member(std::string_view key);
void set_point_member(PointRow& row, std::string_view key, FieldValue value);

}  // namespace shared
