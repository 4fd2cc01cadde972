#pragma once
// The site plan of one project: its located points as the export shows them (the ID
// through the export's ID format, X, Y and Z converted into the export's unit), the rows
// that have no position, and the points far from the rest.
//
// The plan is drawn with X to the right and Y up, or, with "X/Y tauschen", Y to the right
// and X up, for data whose X is the northing. The swap changes where a point is drawn,
// never the X and Y it is shown with.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export_choice.h"
#include "shared/rc_mapping.h"
#include "shared/records.h"

namespace user_export {

struct PlanPoint {
    std::size_t row = 0;  // the point's row in the project, the preview's data line
    std::string id;       // as the export shows it
    double x = 0, y = 0;  // in the chosen unit, converted as the export converts them
    std::optional<double> z;
    bool far = false;
};

struct SitePlan {
    std::string project;
    std::string updated;  // the stored time of the project's last save, as stored
    ExportChoice choice;
    bool swap_xy = false;
    std::size_t rows = 0;           // every row of the project
    std::size_t unlocated = 0;      // rows without X or Y; a coordinate that is no finite number counts as missing
    std::vector<PlanPoint> points;  // the located rows, in row order
    std::vector<std::size_t> far_points;  // positions in `points`, ascending
};

// The plan of `record` for `choice` (its unit and ID format; the mapping is read only for
// RC IDs). Throws shared::ExportError where the export would: a coordinate in a project
// whose stored unit is no length unit.
SitePlan build_site_plan(std::string_view project, const shared::ProjectRecord& record, const ExportChoice& choice,
                         const shared::RcMapping& rc_mapping, bool swap_xy);

// Where a point is drawn: to the right and up, in the chosen unit.
inline double plan_right(const SitePlan& plan, const PlanPoint& point) { return plan.swap_xy ? point.y : point.x; }
inline double plan_up(const SitePlan& plan, const PlanPoint& point) { return plan.swap_xy ? point.x : point.y; }

// The smallest box around the points in drawing directions; all zero without points.
struct PlanBounds {
    double left = 0, bottom = 0, right = 0, top = 0;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};
PlanBounds plan_bounds(const SitePlan& plan);

// One metre in `unit`: the least span a fitted plan shows, so that a single point, or all
// points on one spot, sit in a plan of a sensible scale.
double metre_in(ExportUnit unit);

}  // namespace user_export
