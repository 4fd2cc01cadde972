/*
 * Passes its arguments unchanged to the shared text and CSV builders and returns the strings they
 * make, so a change to either format belongs in those builders and not here.
 */
#include "window/export_entry.h"

#include "shared/csv_export.h"
#include "shared/text_report.h"

namespace user_export {

std::string build_txt(std::string_view username, const shared::ProjectMap& projects,
                      std::string_view export_unit, const shared::RcMapping* rc_mapping) {
    return shared::build_txt_content(username, projects, export_unit, rc_mapping);
}

std::string build_csv(const shared::ProjectMap& projects, std::string_view export_unit,
                      const shared::RcMapping* rc_mapping) {
    return shared::build_csv_content(projects, export_unit, rc_mapping);
}

}  // namespace user_export
