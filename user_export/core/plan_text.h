#pragma once
// The plan's texts for the user: the status line under the plan ("3 Punkte ohne Lage",
// "2 Punkte weit abseits: P17, P23"), a point's details under the pointer, and a point's
// label. IDs come from outside: each is bounded, and the list of far points too.

#include <QString>
#include <cstddef>
#include <string_view>

#include "core/site_plan.h"

namespace user_export {

// Far points named in the status line at most; more are written as "…".
inline constexpr std::size_t kMostNamedFarPoints = 5;
// Characters of an ID shown in a label or a list at most; a longer one ends in "…".
inline constexpr qsizetype kLongestShownId = 40;

// "1 Punkt ohne Lage", "3 Punkte ohne Lage".
QString unlocated_text(std::size_t count);
// "1 Punkt weit abseits: P17", "2 Punkte weit abseits: P17, P23"; empty without far points.
QString far_points_text(const SitePlan& plan);
// The two above that apply, joined by "  ·  "; empty when every point is located and none is far.
QString plan_status_text(const SitePlan& plan);

// A coordinate with the export's decimals: four in the text report, the CSV's digits in CSV.
QString coordinate_text(double value, ExportFormat format);
// "P17  ·  X 12.3456  ·  Y 4.5000  ·  Z 0.7500  [m]"; "Z —" without a height.
QString point_details_text(const SitePlan& plan, const PlanPoint& point);

// The ID as a label shows it: on one line (a control character shown as "�"), bounded to
// kLongestShownId characters.
QString label_text(std::string_view id);

}  // namespace user_export
