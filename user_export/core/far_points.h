#pragma once
// Which located points lie far from the rest: the rule the plan marks them by.
//
// The centre is the median of the X values and the median of the Y values, which one
// stray point cannot drag away. The scale is the median distance of the points from that
// centre, never below `min_scale` (the caller's 1 cm: a spread below that is measuring
// noise, and with all points on one spot every other point would count as far). A point
// is far when its distance from the centre exceeds ten times the scale.
//
// Far points must be a minority to be "far from the rest": when more than a quarter of
// the points (at least one) lie that far out, the project has a second site (two
// clusters), and no point is marked.

#include <cstddef>
#include <span>
#include <vector>

namespace user_export {

inline constexpr double kFarFactor = 10.0;

// Positions of the points in `xs`/`ys` (of equal length, finite) that are far, ascending.
std::vector<std::size_t> far_points(std::span<const double> xs, std::span<const double> ys, double min_scale);

}  // namespace user_export
