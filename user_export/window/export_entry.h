/*
 * Declares two functions that return a whole export as one string; callers that omit the last
 * arguments get the unit "m" and a null mapping.
 */
#pragma once
// The window's entry points into the export formats.

#include <string>
#include <string_view>

#include "shared/rc_mapping.h"
#include "shared/records.h"

namespace user_export {

std::string build_txt(std::string_view username, const shared::ProjectMap& projects,
                      std::string_view export_unit = "m", const shared::RcMapping* rc_mapping = nullptr);
std::string build_csv(const shared::ProjectMap& projects, std::string_view export_unit = "m",
                      const shared::RcMapping* rc_mapping = nullptr);

}  // namespace user_export
