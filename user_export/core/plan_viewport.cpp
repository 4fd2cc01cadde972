/*
 * Sets the scale and centre that to_view, right_at and up_at convert with; the size is only read,
 * so it must be set before fitting or zooming.
 */
#include "core/plan_viewport.h"

#include <algorithm>

namespace user_export {

void PlanViewport::fit(const PlanBounds& bounds, double margin, double least_span) {
    centre_right = bounds.left + bounds.width() / 2;
    centre_up = bounds.bottom + bounds.height() / 2;
    // At least 1, so that the scale stays positive in a tiny view: 40 wide with margin 24 would
    // leave -8.
    const double room_x = std::max(size.width() - 2 * margin, 1.0);
    const double room_y = std::max(size.height() - 2 * margin, 1.0);
    const double span_x = std::max(bounds.width(), least_span);
    const double span_y = std::max(bounds.height(), least_span);
    scale = std::min(room_x / span_x, room_y / span_y);
}

void PlanViewport::zoom_about(double factor, QPointF at, double least, double most) {
    // Read before the scale changes; the centre is then solved to give these values at the same
    // spot.
    const double right = right_at(at.x());
    const double up = up_at(at.y());
    scale = std::clamp(scale * factor, least, most);
    // The plan point under `at` stays there.
    centre_right = right - (at.x() - size.width() / 2) / scale;
    centre_up = up + (at.y() - size.height() / 2) / scale;
}

void PlanViewport::pan_by(QPointF delta) {
    centre_right -= delta.x() / scale;
    centre_up += delta.y() / scale;
}

}  // namespace user_export
