#pragma once
// Where the plan lies on a screen or a page: one scale for both axes, the plan point at the
// middle of the view, and the view's size. Drawing coordinates run right and down, the
// plan's right and up. Fitting, zooming about a point and panning keep the scale equal on
// both axes.

#include <QPointF>
#include <QSizeF>

#include "core/site_plan.h"

namespace user_export {

class PlanViewport {
public:
    // Drawing units per plan unit; the view's middle shows the plan point `centre_right`,
    // `centre_up`.
    double scale = 1;
    double centre_right = 0, centre_up = 0;
    QSizeF size;

    QPointF to_view(double right, double up) const {
        return {size.width() / 2 + (right - centre_right) * scale, size.height() / 2 - (up - centre_up) * scale};
    }
    double right_at(double view_x) const { return centre_right + (view_x - size.width() / 2) / scale; }
    double up_at(double view_y) const { return centre_up - (view_y - size.height() / 2) / scale; }

    // Shows all of `bounds` with `margin` drawing units free on every side, and at least
    // `least_span` plan units each way, so that one point gets a plan around it.
    void fit(const PlanBounds& bounds, double margin, double least_span);
    // Multiplies the scale by `factor` (kept within [least, most]), keeping the plan
    // point under `at` there.
    void zoom_about(double factor, QPointF at, double least, double most);
    // Moves the plan by `delta` drawing units.
    void pan_by(QPointF delta);
};

}  // namespace user_export
