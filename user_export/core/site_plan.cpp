/*
 * Converts a project's rows into drawable points in the export's unit, then marks those lying far
 * from the others. Rows without a usable position are counted instead of drawn, so `unlocated` and
 * the number of points add up to `rows`. The bounds are worked out separately from the finished
 * plan, in drawing directions, so they follow the X/Y swap while the stored coordinates do not.
 */
#include "core/site_plan.h"

#include <algorithm>
#include <cmath>

#include "core/far_points.h"
#include "shared/units.h"

namespace user_export {
namespace {

// A spread of the points below this many metres is measuring noise, not a site.
constexpr double kLeastSpreadMetres = 0.01;

// Turns away a missing value as well as NaN and infinity, which would spoil the minima and maxima
// of the bounds.
bool finite(const std::optional<double>& v) { return v && std::isfinite(*v); }

void mark_far_points(SitePlan& plan) {
    std::vector<double> xs, ys;
    xs.reserve(plan.points.size());
    ys.reserve(plan.points.size());
    for (const PlanPoint& point : plan.points) {
        xs.push_back(point.x);
        ys.push_back(point.y);
    }
    // The threshold must be in the same unit as the coordinates: with millimetres, 0.01 times 1000
    // gives 10.
    plan.far_points = far_points(xs, ys, kLeastSpreadMetres * metre_in(plan.choice.unit));
    for (std::size_t index : plan.far_points) plan.points[index].far = true;
}

}  // namespace

SitePlan build_site_plan(std::string_view project, const shared::ProjectRecord& record, const ExportChoice& choice,
                         const shared::RcMapping& rc_mapping, bool swap_xy) {
    SitePlan plan;
    plan.project = std::string(project);
    plan.updated = record.updated;
    plan.choice = choice;
    plan.swap_xy = swap_xy;
    plan.rows = record.rows.size();
    // A null mapping stands for every ID format other than `reality_capture`.
    const shared::RcMapping* mapping = choice.id_format == IdFormat::reality_capture ? &rc_mapping : nullptr;
    const std::string_view unit = unit_text(choice.unit);
    for (std::size_t row = 0; row < record.rows.size(); ++row) {
        const shared::PointRow& r = record.rows[row];
        const std::optional<double> x = shared::convert_value(r.x, record.unit, unit);
        const std::optional<double> y = shared::convert_value(r.y, record.unit, unit);
        if (!finite(x) || !finite(y)) {
            ++plan.unlocated;
            continue;
        }
        // The row is stored because positions in `points` drift from it: if row 1 of three has no
        // X, `points[1]` holds row 2.
        plan.points.push_back({row, std::string(shared::fmt_id_view(r.id, mapping)), *x, *y,
                               shared::convert_value(r.z, record.unit, unit)});
    }
    // Runs only once all points are in, as each is judged against the rest and the indices refer
    // to the finished list.
    mark_far_points(plan);
    return plan;
}

PlanBounds plan_bounds(const SitePlan& plan) {
    if (plan.points.empty()) return {};
    const PlanPoint& first = plan.points.front();
    // Starts from a real point, not from zero: for points between 500 and 520 a zero start would
    // stretch the box to the origin.
    PlanBounds bounds{plan_right(plan, first), plan_up(plan, first), plan_right(plan, first), plan_up(plan, first)};
    for (const PlanPoint& point : plan.points) {
        bounds.left = std::min(bounds.left, plan_right(plan, point));
        bounds.right = std::max(bounds.right, plan_right(plan, point));
        bounds.bottom = std::min(bounds.bottom, plan_up(plan, point));
        bounds.top = std::max(bounds.top, plan_up(plan, point));
    }
    return bounds;
}

// Uses the same conversion as the coordinates, so that spans and points agree in scale.
double metre_in(ExportUnit unit) { return *shared::convert_value(1.0, "m", unit_text(unit)); }

}  // namespace user_export
