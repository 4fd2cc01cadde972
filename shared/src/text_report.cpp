/*
 * Builds the plain-text report of a user's projects and their points. The overloads end in one
 * builder that takes the time and a span of views; the others read the clock or turn a ProjectMap
 * into views first. That builder appends head, project blocks and closing rule to a single string,
 * and padded cells are measured from the position where they began. The ID mapping is handed down
 * to the rows, while a flag derived from it picks the headings, so both must follow the same test
 * for an empty mapping.
 */
#include "shared/text_report.h"

#include <array>
#include <ctime>

#include "export_cells.h"
#include "number_chars.h"
#include "shared/stored_time.h"

namespace shared {

namespace {

// Every line of a row without overflowing cells: 2 + 12+8+6*12+8 + 7*2 blanks.
constexpr std::size_t kRowLength = 104;

void append_repeated(std::string& out, std::string_view piece, int times) {
    for (int i = 0; i < times; ++i) out += piece;
}

// times counts pieces, not bytes: "─" takes three bytes in UTF-8, so 84 of them add 252.
void append_rule(std::string& out, std::string_view piece, int times, std::string_view indent = "") {
    out += indent;
    append_repeated(out, piece, times);
}

void append_head(std::string& out, const std::tm& local_time, std::string_view username, std::string_view export_unit,
                 bool rc_format) {
    std::array<char, 64> time_text{};
    // The return value is the length without the terminator, so the unused rest of the array stays
    // out of the report.
    std::size_t time_length = std::strftime(time_text.data(), time_text.size(), "%d.%m.%Y  %H:%M", &local_time);

    append_rule(out, "=", 90);
    out += "\n  Kontrollziele — Benutzer: ";
    out += username;
    out += "\n  Exportiert : ";
    out.append(time_text.data(), time_length);
    out += "\n  Einheit    : ";
    out += export_unit;
    out += "  |  ID-Format: ";
    out += rc_format ? "RealityCapture" : "Standard";
    out += '\n';
    append_rule(out, "=", 90);
}

void append_heading(std::string& out, bool rc_format) {
    std::size_t start = out.size();
    out += "  ";
    out += rc_format ? "ID(RC)" : "ID";
    // The cell begins after the two blanks of the gap, hence start + 2.
    cells::pad_left_aligned(out, start + 2, 12);
    out += "  Fam.    ";
    for (std::string_view title : {"X", "Y", "Z", "Lat", "Lon"}) {
        out += "  ";
        // These titles are ASCII and shorter than 12, so their size is their width and the
        // subtraction cannot wrap.
        out.append(12 - title.size(), ' ');
        out += title;
    }
    // A gap of two and a width of 8, as in append_row: four blanks and six characters.
    out += "    Alt[m]";
}

// Without a value the view is empty, but the cell is still appended with its width, so the columns
// after it stay in place.
void append_number_cell(std::string& out, std::optional<double> v, int decimals, std::size_t width) {
    out += "  ";
    char buf[number_chars::kBufferSize];
    char* end = v ? number_chars::write_fixed(buf, *v, decimals) : buf;
    cells::append_right_aligned(out, std::string_view(buf, end - buf), width);
}

// Latitude, longitude and altitude: an empty value gives an empty cell, also a zero.
void append_gps_cell(std::string& out, const FieldValue& v, std::string_view column, int decimals, std::size_t width,
                     const PointRow& row) {
    std::optional<double> number;
    // gps_number is asked only about a value that is there; column and row go along with it.
    if (!is_empty(v)) number = cells::gps_number(v, column, row);
    append_number_cell(out, number, decimals, width);
}

// Order and widths of the cells must match append_heading, which spells them out separately.
void append_row(std::string& out, const PointRow& row, const cells::Conversion& convert, const RcMapping* rc_mapping) {
    out += "  ";
    std::size_t start = out.size();
    // An ID that the mapping lacks, or that is no whole number, appears as stored.
    out += fmt_id_view(row.id, rc_mapping);
    cells::pad_left_aligned(out, start, 12);

    out += "  ";
    start = out.size();
    cells::append_family(out, row.family, row);
    cells::pad_left_aligned(out, start, 8);

    append_number_cell(out, convert(row.x, row), 4, 12);
    append_number_cell(out, convert(row.y, row), 4, 12);
    append_number_cell(out, convert(row.z, row), 4, 12);
    append_gps_cell(out, row.lat, "Lat", 6, 12, row);
    append_gps_cell(out, row.lon, "Lon", 6, 12, row);
    append_gps_cell(out, row.alt, "Alt[m]", 1, 8, row);
}

void append_project(std::string& out, std::string_view name, const ProjectRecord& record, std::string_view export_unit,
                    const RcMapping* rc_mapping, bool rc_format) {
    out += "\n\n";
    append_rule(out, "─", 84, "  ");
    out += "\n  Projekt    : ";
    out += name;
    out += "  [";
    out += export_unit;
    out += "]\n  Gespeichert: ";
    out += fmt_ts(record.updated);
    out += '\n';
    append_rule(out, "─", 84, "  ");
    out += '\n';
    // A project without points gets no Conversion, so its unit is not looked at here.
    if (record.rows.empty()) {
        out += "  (keine Punkte)";
    } else {
        append_heading(out, rc_format);
        out += '\n';
        append_rule(out, "-", 90, "  ");
        const cells::Conversion convert(record.unit, export_unit);
        for (const PointRow& row : record.rows) {
            out += '\n';
            append_row(out, row, convert, rc_mapping);
        }
    }
    out += '\n';  // the block's closing empty line
}

// Used only to reserve memory; a low estimate costs a reallocation, not text. Ten rows count 504 +
// 512 + 10 * 105 = 2066 bytes, plus name and time.
std::size_t estimated_size(std::string_view username, std::span<const ProjectView> projects) {
    std::size_t size = 512 + username.size();
    for (const auto& [name, record] : projects) {
        // Two rules of 84 three-byte characters, the heading, the rule of "-" and the rows.
        size += 2 * 84 * 3 + 4 * 128 + name.size() + record.updated.size() + record.rows.size() * (kRowLength + 1);
    }
    return size;
}

}  // namespace

std::string build_txt_content_at(const std::tm& local_time, std::string_view username,
                                 std::span<const ProjectView> projects, std::string_view export_unit,
                                 const RcMapping* rc_mapping) {
    // fmt_id_view also treats an empty mapping like none, so the heading says "ID(RC)" only when
    // RC labels can appear.
    const bool rc_format = rc_mapping != nullptr && !rc_mapping->empty();
    std::string out;
    out.reserve(estimated_size(username, projects));
    append_head(out, local_time, username, export_unit, rc_format);

    // This report ends without the closing rule.
    if (projects.empty()) {
        out += "\n\n  (keine Projekte vorhanden)";
        return out;
    }
    for (const auto& [name, record] : projects) {
        try {
            append_project(out, name, record, export_unit, rc_mapping, rc_format);
        } catch (...) {
            // Has to run inside the handler, where the caught exception is still the current one.
            cells::rethrow_in_project(name);
        }
    }
    // The last block has ended its line, so this break leaves one empty line above the rule.
    out += '\n';
    append_rule(out, "=", 90);
    return out;
}

std::string build_txt_content(std::string_view username, std::span<const ProjectView> projects,
                              std::string_view export_unit, const RcMapping* rc_mapping) {
    std::time_t now = std::time(nullptr);
    std::tm local_time{};
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order to localtime_r.
    localtime_s(&local_time, &now);
#else
    localtime_r(&now, &local_time);
#endif
    return build_txt_content_at(local_time, username, projects, export_unit, rc_mapping);
}

std::string build_txt_content(std::string_view username, const ProjectMap& projects, std::string_view export_unit,
                              const RcMapping* rc_mapping) {
    // The temporary vector lives until the full expression ends, by which time the report is
    // built.
    return build_txt_content(username, project_views(projects), export_unit, rc_mapping);
}

std::string build_txt_content_at(const std::tm& local_time, std::string_view username, const ProjectMap& projects,
                                 std::string_view export_unit, const RcMapping* rc_mapping) {
    return build_txt_content_at(local_time, username, project_views(projects), export_unit, rc_mapping);
}

}  // namespace shared
