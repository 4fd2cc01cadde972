// parse_firestore_rows: the "rows" member of a project document as point rows.
#include <string>

#include "shared/export_error.h"
#include "shared/firestore_rows.h"
#include "shared/units.h"
#include "value_text.h"

namespace shared {

namespace {

// Brings an ID of whatever scalar type to text, so the integer 7 and the text "7" give the same
// ID. A null pointer stands for a missing member and gives an empty ID.
std::string id_text(const FieldValue* v) {
    if (v == nullptr) return {};
    if (const auto* s = v->get_if<std::string>()) return *s;
    if (const auto* n = v->get_if<std::int64_t>()) return std::to_string(*n);
    if (const auto* d = v->get_if<double>()) return float_text(*d);
    if (const auto* b = v->get_if<bool>()) return *b ? "true" : "false";
    return {};  // absent, a list or a map: no usable ID
}

// Returns a copy, leaving the source document untouched; a missing key becomes an absent value,
// which is_empty treats as empty.
FieldValue member_or_absent(const FieldMap& entry, std::string_view key) {
    const FieldValue* v = find_member(entry, key);
    return v ? *v : FieldValue::absent();
}

// A missing key and an unreadable value both end as no value, so a bad coordinate does not reject
// its row.
std::optional<double> coordinate(const FieldMap& entry, std::string_view key) {
    const FieldValue* v = find_member(entry, key);
    return v ? to_float(*v) : std::nullopt;
}

}  // namespace

// Keep these keys in step with set_point_member, which ignores a key it does not know without any
// error.
bool is_point_member(std::string_view key) {
    return key == "id" || key == "x" || key == "y" || key == "z" || key == "lat" || key == "lon" || key == "alt" ||
           key == "family";
}

// Fills a row one member at a time, with the same conversions as parse_firestore_rows. If a key
// comes twice, the later call overwrites the earlier, whereas the lookup through find_member takes
// the first match.
void set_point_member(PointRow& row, std::string_view key, FieldValue value) {
    if (key == "id") {
        row.id = id_text(&value);
    } else if (key == "x") {
        row.x = to_float(value);
    } else if (key == "y") {
        row.y = to_float(value);
    } else if (key == "z") {
        row.z = to_float(value);
    } else if (key == "lat") {
        // GPS values and the family are stored unconverted; a wrong type shows up only when an
        // export reads them through gps_number or append_family.
        row.lat = std::move(value);
    } else if (key == "lon") {
        row.lon = std::move(value);
    } else if (key == "alt") {
        row.alt = std::move(value);
    } else if (key == "family") {
        row.family = std::move(value);
    }
}

std::vector<PointRow> parse_firestore_rows(const FieldValue& rows_raw) {
    // Absent, zero, false and empty text or containers all mean no points, so they never reach the
    // throw at the end.
    if (is_empty(rows_raw)) return {};

    if (const auto* list = rows_raw.get_if<FieldList>()) {
        std::vector<PointRow> rows;
        rows.reserve(list->size());
        for (const FieldValue& item : *list) {
            const auto* entry = item.get_if<FieldMap>();
            // The result can be shorter than the list, so a row's index need not match its
            // position in the document.
            if (entry == nullptr) continue;  // not a point; skipped without notice
            PointRow row;
            // No member is required: a map with none of the known keys still yields a row, with an
            // empty ID and no coordinates.
            row.id = id_text(find_member(*entry, "id"));
            row.x = coordinate(*entry, "x");
            row.y = coordinate(*entry, "y");
            row.z = coordinate(*entry, "z");
            row.lat = member_or_absent(*entry, "lat");
            row.lon = member_or_absent(*entry, "lon");
            row.alt = member_or_absent(*entry, "alt");
            row.family = member_or_absent(*entry, "family");
            rows.push_back(std::move(row));
        }
        return rows;
    }

    if (rows_raw.get_if<std::string>() != nullptr || rows_raw.get_if<FieldMap>() != nullptr) {
        return {};  // a text or a map in its place holds no points
    }
    // A number other than zero, or true.
    throw ExportError("Die Punktliste „rows“ ist keine Liste, sondern " + describe_value(rows_raw));
}

}  // namespace shared
