#pragma once
// Where a row of the chosen project stands in the preview: the line its data line begins
// on, for marking the row of a point clicked in the site plan.
//
// The lines are counted back from the end of the text, where the rows stand (in the text
// report only an empty line and the closing rule follow them): the head above them holds
// the project's and the user's names, which may break lines of their own. A row's ID and
// family are written as they are, so one that holds a line break takes more than one line.

#include <QtGlobal>
#include <cstddef>
#include <optional>

#include "core/export_choice.h"
#include "shared/rc_mapping.h"
#include "shared/records.h"

namespace user_export {

// The line (counted from 0) on which row `row` of `record` begins in its export under
// `choice`, a text of `line_count` lines; none when the row is not there.
std::optional<qsizetype> preview_line_of_row(const shared::ProjectRecord& record, const ExportChoice& choice,
                                             const shared::RcMapping& rc_mapping, std::size_t row,
                                             qsizetype line_count);

}  // namespace user_export
