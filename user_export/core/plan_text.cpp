/*
 * Turns a SitePlan's counts, points and IDs into German display text without changing the plan.
 * The status line is put together from the phrases for unlocated and far points, which share one
 * singular/plural rule. Each ID shown passes through label_text, so lists, details and labels
 * clean and shorten it alike.
 */
#include "core/plan_text.h"

#include <QStringList>

#include "shared/number_format.h"

namespace user_export {
namespace {

QString points_phrase(std::size_t count) {
    return count == 1 ? QStringLiteral("1 Punkt") : QStringLiteral("%1 Punkte").arg(count);
}

}  // namespace

QString unlocated_text(std::size_t count) { return points_phrase(count) + QStringLiteral(" ohne Lage"); }

QString far_points_text(const SitePlan& plan) {
    if (plan.far_points.empty()) return {};
    QStringList names;
    for (std::size_t index : plan.far_points) {
        // Checked before adding, so five far points are all named without "…"; with six, five
        // names and "…" follow the full count, "6 Punkte".
        if (std::size_t(names.size()) == kMostNamedFarPoints) {
            names << QStringLiteral("…");
            break;
        }
        names << label_text(plan.points[index].id);
    }
    return points_phrase(plan.far_points.size()) + QStringLiteral(" weit abseits: ") + names.join(QStringLiteral(", "));
}

QString plan_status_text(const SitePlan& plan) {
    QStringList parts;
    if (plan.unlocated > 0) parts << unlocated_text(plan.unlocated);
    if (!plan.far_points.empty()) parts << far_points_text(plan);
    return parts.join(QStringLiteral("  ·  "));
}

QString coordinate_text(double value, ExportFormat format) {
    return QString::fromStdString(format == ExportFormat::text_report ? shared::format_fixed(value, 4)
                                                                      : shared::format_coordinate(value));
}

QString point_details_text(const SitePlan& plan, const PlanPoint& point) {
    const ExportFormat format = plan.choice.format;
    const QString z = point.z ? coordinate_text(*point.z, format) : QStringLiteral("—");
    const std::string_view unit = unit_text(plan.choice.unit);
    // One arg() call fills all five places in a single pass, so an ID that itself contains "%2" is
    // shown as it is; chained calls would replace it.
    return QStringLiteral("%1  ·  X %2  ·  Y %3  ·  Z %4  [%5]")
        .arg(label_text(point.id), coordinate_text(point.x, format), coordinate_text(point.y, format), z,
             QString::fromLatin1(unit.data(), qsizetype(unit.size())));
}

QString label_text(std::string_view id) {
    QString text = QString::fromUtf8(id.data(), qsizetype(id.size()));
    // A line break or another control character would break the label's line.
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
    }
    // Lengths count UTF-16 units, and the "…" is part of the limit: 41 units become 39 and "…", or
    // 38 and "…" when the 39th is a high surrogate.
    if (text.size() <= kLongestShownId) return text;
    // Not between the two halves of a character outside the basic plane.
    qsizetype cut = kLongestShownId - 1;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("…");
}

}  // namespace user_export
