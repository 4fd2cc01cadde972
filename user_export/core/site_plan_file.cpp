/*
 * Chooses the file type of a site plan, derives its file name from the export's name, and hands
 * the plan to the SVG or PDF writer. Both forms of `plan_file_bytes` end in the same writers; the
 * longer one builds the plan first.
 */
#include "core/site_plan_file.h"

#include "core/pdf_plan.h"
#include "core/svg_plan.h"

namespace user_export {

// Matches the bare lower-case name exactly, whereas a file name's ending is matched in any letter
// case.
std::optional<PlanFileType> plan_file_type_named(std::string_view name) {
    if (name == "svg") return PlanFileType::svg;
    if (name == "pdf") return PlanFileType::pdf;
    return std::nullopt;
}

std::optional<PlanFileType> plan_file_type_of(const QString& file_name) {
    if (file_name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) return PlanFileType::svg;
    if (file_name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return PlanFileType::pdf;
    return std::nullopt;
}

QString plan_file_name(const QString& export_name, PlanFileType type) {
    // Only a dot after the last path separator begins an extension, and not a leading one.
    const qsizetype dot = export_name.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = export_name.lastIndexOf(QLatin1Char('/'));
    // "a.txt" has its dot at 1 and no separator (-1), so 1 > 0 holds and the stem is "a". ".txt"
    // fails with 0 > 0, and "v1.2/plan" fails because its dot comes before the separator; both
    // keep their full name.
    const bool has_extension = dot > separator + 1;
    const QString stem = has_extension ? export_name.left(dot) : export_name;
    return stem + (type == PlanFileType::svg ? QStringLiteral("_lageplan.svg") : QStringLiteral("_lageplan.pdf"));
}

QByteArray plan_file_bytes(const SitePlan& plan, PlanFileType type) {
    return type == PlanFileType::svg ? plan_svg(plan) : plan_pdf(plan);
}

QByteArray plan_file_bytes(std::string_view project, const shared::ProjectRecord& record, const ExportChoice& choice,
                           const shared::RcMapping& rc_mapping, PlanFileType type, bool swap_xy) {
    return plan_file_bytes(build_site_plan(project, record, choice, rc_mapping, swap_xy), type);
}

}  // namespace user_export
