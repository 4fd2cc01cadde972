#pragma once
// The plan of one project as a file beside its export, for "Speichern…" and the batch's
// --plan: its name and its bytes.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

#include "core/export_choice.h"
#include "core/site_plan.h"

namespace user_export {

enum class PlanFileType { svg, pdf };

// "svg" or "pdf", as the batch's --plan names them; none for any other text.
std::optional<PlanFileType> plan_file_type_named(std::string_view name);
// The type a file name's extension asks for (".svg", ".pdf", in any letter case); none otherwise.
std::optional<PlanFileType> plan_file_type_of(const QString& file_name);

// "<export name without its extension>_lageplan.svg" (or ".pdf"): "Halle_3_anna.txt"
// gives "Halle_3_anna_lageplan.svg".
QString plan_file_name(const QString& export_name, PlanFileType type);

// The file's bytes for a plan already built.
QByteArray plan_file_bytes(const SitePlan& plan, PlanFileType type);

// The plan of `record` for the export `choice` (its unit and ID format), as a file.
// Throws shared::ExportError where the export would.
QByteArray plan_file_bytes(std::string_view project, const shared::ProjectRecord& record, const ExportChoice& choice,
                           const shared::RcMapping& rc_mapping, PlanFileType type, bool swap_xy = false);

}  // namespace user_export
