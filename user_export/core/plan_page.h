#pragma once
// The site plan as a page for the files (SVG and PDF), black on white: an A4 page in
// landscape, the plan in a frame with a labelled grid, every located point as a dot with
// its thinned label, and below the frame the title block (project, unit, date of the data,
// number of points) with the scale bar. Distances are in points (1/72 inch), measured
// from the page's top left corner, right and down.
//
// The page is laid out here once; the writers only put what they are given into their
// format, through PlanDrawing.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <string>

#include "core/plan_viewport.h"
#include "core/site_plan.h"

namespace user_export {

inline constexpr double kPageWidth = 841.89;  // A4, landscape
inline constexpr double kPageHeight = 595.28;
inline constexpr double kDotRadius = 1.4;
inline constexpr double kFarRingRadius = 3.6;
inline constexpr double kLabelSize = 6.0;

// Where the plan lies on the page: the plan's frame, the viewport within it, and a round
// origin near the plan's lower left corner, from which a writer may measure the points.
struct PagePlacement {
    QRectF frame;
    PlanViewport viewport;
    double origin_right = 0, origin_up = 0;

    QPointF to_page(double right, double up) const { return frame.topLeft() + viewport.to_view(right, up); }
};

class PlanDrawing {
public:
    virtual ~PlanDrawing() = default;
    virtual void line(QPointF from, QPointF to, double width, bool dashed) = 0;
    virtual void rectangle(const QRectF& rect, double width) = 0;
    // `text` on one line, its baseline starting at `at`, in Helvetica at `size`.
    virtual void text(QPointF at, double size, bool bold, const QString& text) = 0;
    // Every located point of the plan as a dot, the far ones with a ring around.
    virtual void points(const SitePlan& plan, const PagePlacement& placement) = 0;
};

// A distance on the page as the files write it, with two decimals and the point ("-12.50"):
// finer than any printer draws, and quick to write for the dots of a large plan.
void append_page_number(std::string& out, double v);

// Lays out the page of `plan` and draws it into `drawing`: frame, grid, points, labels,
// title block and scale bar.
void draw_plan_page(const SitePlan& plan, PlanDrawing& drawing);

// The placement draw_plan_page uses.
PagePlacement place_plan(const SitePlan& plan);

}  // namespace user_export
