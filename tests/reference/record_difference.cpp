/*
 * Finds the first place where two decoded listings, or two single values, part, and describes it
 * with both sides' contents. The listing overload walks both maps in step, then the rows of each
 * project, then the fields of each row in a fixed order; both overloads end in the same recursive
 * value comparison. Each level passes down the path so far as a text prefix, and the level that
 * meets a difference joins it to the two values. The result of an inner call is returned at once,
 * so nothing after the first difference is looked at.
 */
#include "record_difference.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace listing_reference {
namespace {

using shared::FieldValue;

// The NaN test has to come first: two NaNs can carry different payload bits, and the byte
// comparison would then report them as different.
bool same_double(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// 17 significant digits tell any two different finite doubles apart, so a reported pair never
// looks equal by rounding: 0.1 prints as 0.10000000000000001. The longest such text has 24
// characters, which fits the buffer.
std::string double_text(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

// A value in a line, its kind named.
std::string shown(const FieldValue& v) {
    if (const auto* t = v.get_if<std::string>()) return "\"" + *t + "\" (text)";
    if (const auto* w = v.get_if<std::int64_t>()) return std::to_string(*w) + " (whole)";
    if (const auto* d = v.get_if<double>()) return double_text(*d) + " (double)";
    if (const auto* b = v.get_if<bool>()) return *b ? "true" : "false";
    // Lists and maps show only their size. That is enough, since they are printed only when the
    // kinds or the sizes differ; a difference inside them is reported by its own path.
    if (const auto* list = v.get_if<shared::FieldList>()) return "list of " + std::to_string(list->size());
    if (const auto* map = v.get_if<shared::FieldMap>()) return "map of " + std::to_string(map->size());
    return "absent";
}

// Coordinates need no kind beside the number, because both sides can only be a double or absent.
std::string shown(const std::optional<double>& v) { return v ? double_text(*v) : std::string("absent"); }

std::string parted(const std::string& where, const std::string& actual, const std::string& expected) {
    return where + ": " + actual + " / " + expected;
}

std::optional<std::string> value_difference(const std::string& where, const FieldValue& a, const FieldValue& b) {
    // Different kinds end the comparison here, so a whole 1 and a double 1.0 differ. The branches
    // below rely on it: `b` then holds the same kind as `a`, and its `get_if` can be dereferenced
    // unchecked.
    if (a.value.index() != b.value.index()) return parted(where, shown(a), shown(b));
    if (const auto* t = a.get_if<std::string>()) {
        if (*t != *b.get_if<std::string>()) return parted(where, shown(a), shown(b));
    } else if (const auto* w = a.get_if<std::int64_t>()) {
        if (*w != *b.get_if<std::int64_t>()) return parted(where, shown(a), shown(b));
    } else if (const auto* d = a.get_if<double>()) {
        if (!same_double(*d, *b.get_if<double>())) return parted(where, shown(a), shown(b));
    } else if (const auto* flag = a.get_if<bool>()) {
        if (*flag != *b.get_if<bool>()) return parted(where, shown(a), shown(b));
    } else if (const auto* list = a.get_if<shared::FieldList>()) {
        const auto& other = *b.get_if<shared::FieldList>();
        // Equal sizes are what keeps `other[i]` in range in the loop.
        if (list->size() != other.size()) return parted(where, shown(a), shown(b));
        for (std::size_t i = 0; i < list->size(); ++i) {
            // The index joins the path, so element 2 of "lat" is reported as "lat[2]", and deeper
            // levels add to that.
            if (auto d = value_difference(where + "[" + std::to_string(i) + "]", (*list)[i], other[i])) return d;
        }
    } else if (const auto* map = a.get_if<shared::FieldMap>()) {
        const auto& other = *b.get_if<shared::FieldMap>();
        if (map->size() != other.size()) return parted(where, shown(a), shown(b));
        for (std::size_t i = 0; i < map->size(); ++i) {
            const auto& [key, value] = (*map)[i];
            // Members are compared by position, so the same members in another order count as a
            // difference. The path gives the position here, as the two sides have no common key to
            // name.
            if (key != other[i].key) return parted(where + " member " + std::to_string(i), key, other[i].key);
            if (auto d = value_difference(where + "." + key, value, other[i].value)) return d;
        }
    }
    // Also reached when both values are absent: the kinds agree and no branch applies.
    return std::nullopt;
}

std::optional<std::string> coordinate_difference(const std::string& where, const std::optional<double>& a,
                                                 const std::optional<double>& b) {
    // The `||` order matters: the values are read only once both sides are known to agree on
    // having one, and `a` has it.
    if (a.has_value() != b.has_value() || (a && !same_double(*a, *b))) return parted(where, shown(a), shown(b));
    return std::nullopt;
}

std::optional<std::string> row_difference(const std::string& where, const shared::PointRow& a,
                                          const shared::PointRow& b) {
    // `where` already ends in "row N: ", so the field names are added without a separator.
    if (a.id != b.id) return parted(where + "id", "\"" + a.id + "\"", "\"" + b.id + "\"");
    if (auto d = coordinate_difference(where + "x", a.x, b.x)) return d;
    if (auto d = coordinate_difference(where + "y", a.y, b.y)) return d;
    if (auto d = coordinate_difference(where + "z", a.z, b.z)) return d;
    if (auto d = value_difference(where + "lat", a.lat, b.lat)) return d;
    if (auto d = value_difference(where + "lon", a.lon, b.lon)) return d;
    if (auto d = value_difference(where + "alt", a.alt, b.alt)) return d;
    return value_difference(where + "family", a.family, b.family);
}

}  // namespace

std::optional<std::string> first_difference(const FieldValue& actual, const FieldValue& expected) {
    return value_difference("value", actual, expected);
}

std::optional<std::string> first_difference(const shared::ProjectMap& actual, const shared::ProjectMap& expected) {
    // With the sizes equal, the loop below needs an end check for one iterator only.
    if (actual.size() != expected.size()) {
        return parted("number of projects", std::to_string(actual.size()), std::to_string(expected.size()));
    }
    std::size_t index = 0;
    for (auto a = actual.begin(), b = expected.begin(); a != actual.end(); ++a, ++b, ++index) {
        const auto& [name, record] = *a;
        const std::string where = "project " + std::to_string(index) + " ";
        // While the names may still differ, only the position identifies the project; once they
        // match, the name joins the prefix for everything below.
        if (name != b->first) return parted(where + "name", "\"" + name + "\"", "\"" + b->first + "\"");
        const std::string in_project = where + "\"" + name + "\": ";
        if (record.unit != b->second.unit) return parted(in_project + "unit", record.unit, b->second.unit);
        if (record.updated != b->second.updated)
            return parted(in_project + "updated", record.updated, b->second.updated);
        // Checked before the rows are visited, since the loop indexes both row lists with the same
        // `r`.
        if (record.rows.size() != b->second.rows.size()) {
            return parted(in_project + "number of rows", std::to_string(record.rows.size()),
                          std::to_string(b->second.rows.size()));
        }
        for (std::size_t r = 0; r < record.rows.size(); ++r) {
            const std::string row = in_project + "row " + std::to_string(r) + ": ";
            if (auto d = row_difference(row, record.rows[r], b->second.rows[r])) return d;
        }
    }
    return std::nullopt;
}

}  // namespace listing_reference
