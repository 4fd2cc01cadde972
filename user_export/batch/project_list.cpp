/*
 * Joins a project's name, row count and saved date into one line of plain text.
 */
#include "batch/project_list.h"

#include "batch/progress.h"
#include "core/project_summary.h"

namespace user_export::batch {

QString project_list_line(const std::string& name, const shared::ProjectRecord& record) {
    QString line = plain_text(QString::fromStdString(name)) + QStringLiteral("  ·  ") +
                   point_count_text(record.rows.size());
    // An empty time drops its separator too, leaving no trailing dot.
    if (!record.updated.empty()) line += QStringLiteral("  ·  ") + plain_text(saved_date_text(record));
    return line;
}

}  // namespace user_export::batch
