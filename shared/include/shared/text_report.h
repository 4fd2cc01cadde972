#pragma once
// The fixed-width, human-readable export.

#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "shared/rc_mapping.h"
#include "shared/records.h"

namespace shared {

// The report of the given projects, in their order. Reads the local clock once. Throws
// ExportError; nothing partial is returned.
std::string build_txt_content(std::string_view username, std::span<const ProjectView> projects,
                              std::string_view export_unit = "m", const RcMapping* rc_mapping = nullptr);

// The same with the export time given as local broken-down time.
std::string build_txt_content_at(const std::tm& local_time, std::string_view username,
                                 std::span<const ProjectView> projects, std::string_view export_unit = "m",
                                 const RcMapping* rc_mapping = nullptr);

// The same for every project of a map, in its order.
std::string build_txt_content(std::string_view username, const ProjectMap& projects, std::string_view export_unit = "m",
                              const RcMapping* rc_mapping = nullptr);

std::string build_txt_content_at(const std::tm& local_time, std::string_view username, const ProjectMap& projects,
                                 std::string_view export_unit = "m", const RcMapping* rc_mapping = nullptr);

}  // namespace shared
