#pragma once
// The account's projects as --list prints them.

#include <QString>
#include <string>

#include "shared/records.h"

namespace user_export::batch {

// "{name}  ·  {n} Punkt(e)  ·  {date}": the point count and the date of the last save as
// the window's project info shows them; without a stored time, no date.
QString project_list_line(const std::string& name, const shared::ProjectRecord& record);

}  // namespace user_export::batch
