#pragma once
// The stored time of a project's last save, as shown.

#include <string>
#include <string_view>

namespace shared {

// "DD.MM.YYYY  HH:MM UTC" for an ISO 8601 date-time (offset applied), "—" for the
// empty text, the text itself where it cannot be read. Never fails.
std::string fmt_ts(std::string_view ts);

}  // namespace shared
