#pragma once
// The plan page (core/plan_page.h) as an SVG 1.1 file. Each located point is one
// <circle class="punkt" data-id="{ID as exported}">, drawn in plan coordinates inside the
// group <g class="punkte" data-ursprung="{right} {up}">: its cx and cy are the point's
// distances to the right of and above that round origin, in the plan's unit, and the
// group's transform puts them on the page. Plan coordinates are written relative to an
// origin because renderers compute in single precision, which would shift the points of
// a site several kilometres from zero.

#include <QByteArray>

#include "core/site_plan.h"

namespace user_export {

QByteArray plan_svg(const SitePlan& plan);

}  // namespace user_export
