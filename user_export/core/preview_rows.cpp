#include "core/preview_rows.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace user_export {
namespace {

qsizetype line_breaks(std::string_view text) { return std::count(text.begin(), text.end(), '\n'); }

// The lines a row's data line takes: one, and one more for each line break in its ID as
// shown and in its family (the only texts in it; numbers never break a line).
qsizetype lines_of(const shared::PointRow& row, const shared::RcMapping* rc_mapping) {
    qsizetype lines = 1 + line_breaks(shared::fmt_id_view(row.id, rc_mapping));
    if (const auto* family = row.family.get_if<std::string>()) lines += line_breaks(*family);
    return lines;
}

}  // namespace

std::optional<qsizetype> preview_line_of_row(const shared::ProjectRecord& record, const ExportChoice& choice,
                                             const shared::RcMapping& rc_mapping, std::size_t row,
                                             qsizetype line_count) {
    if (row >= record.rows.size()) return std::nullopt;
    const shared::RcMapping* mapping = applied_rc_mapping(choice, rc_mapping);
    // The text report closes with an empty line and a rule; the CSV ends with its last row.
    qsizetype line = line_count - (choice.format == ExportFormat::text_report ? 2 : 0);
    for (std::size_t i = record.rows.size(); i > row; --i) line -= lines_of(record.rows[i - 1], mapping);
    if (line < 0) return std::nullopt;
    return line;
}

}  // namespace user_export
