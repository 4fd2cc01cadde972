#include "shared/csv_export.h"

#include "export_cells.h"
#include "shared/number_format.h"
#include "shared/units.h"

namespace shared {

namespace {

bool is_rc_format(const RcMapping* rc_mapping) { return rc_mapping != nullptr && !rc_mapping->empty(); }

bool needs_quotes(std::string_view field) {
    for (char c : field) {
        if (c == ';' || c == '"' || c == '\r' || c == '\n') return true;
    }
    return false;
}

// A field holding ";", a double quote or a line break would shift or split the columns
// of every reader: such a field goes in double quotes, inner quotes doubled (RFC 4180).
void append_field(std::string& out, std::string_view field) {
    if (!needs_quotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Like append_field for a text already appended at `start`; quotes are rare.
void quote_appended_if_needed(std::string& out, std::size_t start) {
    if (!needs_quotes(std::string_view(out).substr(start))) return;
    std::string field = out.substr(start);
    out.resize(start);
    append_field(out, field);
}

void append_number(std::string& out, std::optional<double> v) {
    out += ';';
    if (v) append_coordinate(out, *v);
}

void append_gps(std::string& out, const FieldValue& v, std::string_view column, int decimals, const PointRow& row) {
    out += ';';
    if (!is_empty(v)) append_fixed(out, cells::gps_number(v, column, row), decimals);
}

void append_header(std::string& out, std::string_view export_unit, bool has_gps, bool has_fam, bool rc_format) {
    out += rc_format ? "ID(RC)" : "ID";
    for (std::string_view axis : {"X[", "Y[", "Z["}) {
        out += ';';
        append_field(out, std::string(axis) + std::string(export_unit) + "]");
    }
    if (has_gps) out += ";Lat;Lon;Alt[m]";
    if (has_fam) out += ";Fam";
}

void append_row(std::string& out, const PointRow& r, const cells::Conversion& convert, bool has_gps, bool has_fam,
                const RcMapping* rc_mapping) {
    append_field(out, fmt_id_view(r.id, rc_mapping));
    append_number(out, convert(r.x, r));
    append_number(out, convert(r.y, r));
    append_number(out, convert(r.z, r));
    if (has_gps) {  // the GPS values are not even read without their columns
        append_gps(out, r.lat, "Lat", 7, r);
        append_gps(out, r.lon, "Lon", 7, r);
        append_gps(out, r.alt, "Alt[m]", 1, r);
    }
    if (has_fam) {
        out += ';';
        std::size_t start = out.size();
        cells::append_family(out, r.family, r);
        quote_appended_if_needed(out, start);
    }
}

void append_section(std::string& out, std::string_view name, const ProjectRecord& record, std::string_view export_unit,
                    const RcMapping* rc_mapping) {
    bool has_gps = false;
    bool has_fam = false;
    for (const PointRow& r : record.rows) {
        has_gps = has_gps || !is_empty(r.lat);  // longitude and altitude do not count
        has_fam = has_fam || !is_empty(r.family);
    }
    const bool rc_format = is_rc_format(rc_mapping);

    // The comment line is written as it is, not quoted.
    out += "# Projekt: ";
    out += name;
    out += "  [gespeichert: ";
    out += record.unit;
    out += ", export: ";
    out += export_unit;
    out += ", ID: ";
    out += rc_format ? "RC" : "Standard";
    out += "]\n";
    append_header(out, export_unit, has_gps, has_fam, rc_format);
    const cells::Conversion convert(record.unit, export_unit);
    for (const PointRow& r : record.rows) {
        out += '\n';
        append_row(out, r, convert, has_gps, has_fam, rc_mapping);
    }
}

std::size_t estimated_size(std::span<const ProjectView> projects) {
    std::size_t size = 0;
    for (const auto& [name, record] : projects) {
        // An ID, three coordinates of up to 14 characters (all their digits, four decimals
        // in mm), GPS values and a family: an estimate too small would make the text grow
        // by doubling, holding it twice for a moment.
        size += 160 + 2 * name.size() + record.rows.size() * 96;
    }
    return size;
}

}  // namespace

std::string csv_header(std::string_view export_unit, bool has_gps, bool has_fam, const RcMapping* rc_mapping) {
    std::string out;
    append_header(out, export_unit, has_gps, has_fam, is_rc_format(rc_mapping));
    return out;
}

std::string csv_row(const PointRow& r, std::string_view src_unit, std::string_view export_unit, bool has_gps,
                    bool has_fam, const RcMapping* rc_mapping) {
    std::string out;
    append_row(out, r, cells::Conversion(src_unit, export_unit), has_gps, has_fam, rc_mapping);
    return out;
}

std::string build_csv_content(std::span<const ProjectView> projects, std::string_view export_unit,
                              const RcMapping* rc_mapping) {
    std::string out;
    out.reserve(estimated_size(projects));
    bool first = true;
    for (const auto& [name, record] : projects) {
        if (!first) out += '\n';
        first = false;
        try {
            append_section(out, name, record, export_unit, rc_mapping);
        } catch (...) {
            cells::rethrow_in_project(name);
        }
    }
    return out;
}

std::string build_csv_content(const ProjectMap& projects, std::string_view export_unit, const RcMapping* rc_mapping) {
    return build_csv_content(project_views(projects), export_unit, rc_mapping);
}

}  // namespace shared
