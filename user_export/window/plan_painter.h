#pragma once
// One frame of the site plan in the window's dark theme: the grid with its values, the
// points as dots (the far ones in the warning colour), their thinned labels, the scale bar
// and the axes' directions.
//
// What does not change with the view is kept between frames: the points' positions after
// the swap as plain arrays, the labels' widths and their order of importance, the dots'
// sprites, the layer they are stamped into. A frame walks the positions once, leaves out
// the points off screen, stamps a dot only where no dot of the same kind is yet, and tries
// labels only for the points on screen, against an index of the screen's labels and a
// coarse grid of where the dots are: a label covers neither another label nor a dot.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/label_thinning.h"
#include "core/plan_viewport.h"
#include "core/site_plan.h"
#include "window/plan_markers.h"

class QPainter;

namespace user_export {

class PlanPainter {
public:
    static constexpr double kDotRadius = 3.0;
    static constexpr double kFarDotRadius = 4.0;

    PlanPainter();

    // The plan to draw, borrowed until the next call: its points' positions are read now,
    // so call again after the plan or its swap changed.
    void set_plan(const SitePlan* plan);
    void set_marked(std::optional<std::size_t> point) { marked_ = point; }
    void set_hovered(std::optional<std::size_t> point) { hovered_ = point; }

    void paint(QPainter& painter, const PlanViewport& viewport, qreal device_pixel_ratio);

    // The point nearest to `at` within `radius` (view pixels), and how many lie within it.
    std::optional<std::size_t> point_at(QPointF at, const PlanViewport& viewport, double radius,
                                        std::size_t* within = nullptr) const;
    // The boxes of the point labels the last frame drew, in view pixels.
    const std::vector<QRectF>& drawn_labels() const { return drawn_labels_; }

private:
    void prepare_frame(const PlanViewport& viewport, qreal dpr);
    void paint_grid(QPainter& painter, const PlanViewport& viewport);
    // A grid line's value at `at` (its baseline's start), where it fits on screen and is free.
    void place_grid_value(QPainter& painter, QPointF at, const QString& value, const QFontMetricsF& metrics);
    // Stamps the dots on screen into the layer and marks them for the labels to avoid.
    void stamp_points(const PlanViewport& viewport, qreal dpr);
    void paint_labels(QPainter& painter, const PlanViewport& viewport);
    void paint_scale_bar(QPainter& painter, const PlanViewport& viewport);
    void paint_axes(QPainter& painter);
    // Draws `text` with its baseline starting at `at` where its box is free; true when drawn.
    bool place_text(QPainter& painter, QPointF at, const QString& text, double width);
    double label_width(std::size_t point) const;

    const SitePlan* plan_ = nullptr;
    std::vector<double> rights_, ups_;
    std::vector<float> label_widths_;
    std::vector<std::uint32_t> label_order_;  // far points first, then the others in row order
    std::vector<std::uint8_t> on_screen_;
    std::vector<std::uint8_t> stamped_;  // per device pixel: a dot of this kind is there already
    QImage layer_;
    MarkerSprite dot_, far_dot_, marked_ring_, hovered_ring_;
    qreal sprite_ratio_ = 0;
    QFont label_font_, grid_font_;
    QColor label_veil_;
    float ascii_advance_[128] = {};
    double ascent_ = 0, descent_ = 0;
    LabelThinner thinner_;
    CoverGrid dots_;
    QSizeF thinner_size_;
    std::vector<QRectF> drawn_labels_;
    std::optional<std::size_t> marked_, hovered_;
};

}  // namespace user_export
