#include "window/project_filter.h"

#include <QListWidget>

namespace user_export {

int show_matching(QListWidget* list, const QString& text) {
    int shown = 0;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const bool match = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        // Only changed lines are touched: each change costs the view a new layout.
        if (item->isHidden() == match) item->setHidden(!match);
        shown += match;
    }
    return shown;
}

QString filtered_count_text(int shown, int total) {
    return QStringLiteral("%1 von %2 Projekt(e)").arg(shown).arg(total);
}

}  // namespace user_export
