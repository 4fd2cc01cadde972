#include "batch/project_list.h"

#include "batch/progress.h"

namespace user_export::batch {

QString project_list_line(const std::string& name, const shared::ProjectRecord& record) {
    QString line =
        QStringLiteral("%1  ·  %2 Punkt(e)").arg(plain_text(QString::fromStdString(name))).arg(record.rows.size());
    if (!record.updated.empty()) {
        line += QStringLiteral("  ·  ") + plain_text(QString::fromStdString(record.updated).left(10));
    }
    return line;
}

}  // namespace user_export::batch
