#pragma once
// The semicolon-separated export.

#include <span>
#include <string>
#include <string_view>

#include "shared/rc_mapping.h"
#include "shared/records.h"

namespace shared {

std::string csv_header(std::string_view export_unit, bool has_gps = false, bool has_fam = false,
                       const RcMapping* rc_mapping = nullptr);

// Throws ExportError for a coordinate in a unit that is not a length unit, an unreadable
// GPS value (only where has_gps), or a family that is not a text.
std::string csv_row(const PointRow& r, std::string_view src_unit, std::string_view export_unit, bool has_gps = false,
                    bool has_fam = false, const RcMapping* rc_mapping = nullptr);

// The sections of the given projects, in their order, one empty line between them.
// Throws ExportError; nothing partial is returned.
std::string build_csv_content(std::span<const ProjectView> projects, std::string_view export_unit = "m",
                              const RcMapping* rc_mapping = nullptr);

// The same for every project of a map, in its order.
std::string build_csv_content(const ProjectMap& projects, std::string_view export_unit = "m",
                              const RcMapping* rc_mapping = nullptr);

}  // namespace shared
