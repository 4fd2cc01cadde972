/*
 * Turns the loaded projects into the ordered names and German texts that the user sees. The counts
 * come straight from the map and its records at each call; nothing is kept between calls.
 */
#include "core/project_summary.h"

#include <algorithm>

namespace user_export {

std::vector<std::string> listed_project_names(const shared::ProjectMap& projects) {
    std::vector<std::string> names;
    names.reserve(projects.size());
    for (const auto& [name, record] : projects) names.push_back(name);
    // Binary searches over this list depend on the sort; the map's own order is not relied on.
    std::sort(names.begin(), names.end());
    return names;
}

QString loaded_summary(const shared::ProjectMap& projects) {
    std::size_t points = 0;
    for (const auto& [name, record] : projects) points += record.rows.size();
    return loaded_summary(projects.size(), points);
}

QString loaded_summary(std::size_t projects, std::size_t points) {
    return QStringLiteral("%1 Projekt(e)  ·  %2 Kontrollpunkt(e) geladen.")
        .arg(QString::number(projects), QString::number(points));
}

QString point_count_text(std::size_t points) { return QStringLiteral("%1 Punkt(e)").arg(points); }

// Ten characters hold the date, so "2025-03-01T08:30" gives "2025-03-01"; a shorter text comes
// back whole.
QString saved_date_text(const shared::ProjectRecord& record) { return QString::fromStdString(record.updated).left(10); }

QString project_info_text(const shared::ProjectRecord* record) {
    QString info = point_count_text(record ? record->rows.size() : 0);
    // The line break is added only together with a date, so no empty second line appears.
    if (record && !record->updated.empty()) info += QLatin1Char('\n') + saved_date_text(*record);
    return info;
}

QString filtered_count_text(std::size_t shown, std::size_t total) {
    return QStringLiteral("%1 von %2 Projekt(e)").arg(shown).arg(total);
}

}  // namespace user_export
