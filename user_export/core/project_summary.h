#pragma once
// The account's projects as both programs present them: their order, the line after
// loading, and a project's point count and date of its last save.

#include <QString>
#include <cstddef>
#include <string>
#include <vector>

#include "shared/records.h"

namespace user_export {

// The names in the order the project list shows them: code point order, which UTF-8
// byte order is (capitals first, umlauts after z).
std::vector<std::string> listed_project_names(const shared::ProjectMap& projects);

// "{n} Projekt(e)  ·  {points} Kontrollpunkt(e) geladen."
QString loaded_summary(const shared::ProjectMap& projects);
QString loaded_summary(std::size_t projects, std::size_t points);

// "{n} Punkt(e)"
QString point_count_text(std::size_t points);

// The date of the last save as stored ("2025-03-01"); empty without a stored time.
QString saved_date_text(const shared::ProjectRecord& record);

// The project panel's line about one project: "{n} Punkt(e)", then on a line of its own
// the date of its last save when it has one. No record counts as one without points.
QString project_info_text(const shared::ProjectRecord* record);

// The status line while the list is narrowed: "{shown} von {total} Projekt(e)".
QString filtered_count_text(std::size_t shown, std::size_t total);

}  // namespace user_export
