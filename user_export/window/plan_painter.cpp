/*
 * Paints a site plan as dots, labels, grid, scale bar and axis hint, and finds the point nearest
 * to a position. Setting a plan computes coordinates, label widths and label order once; a paint
 * then only maps them through the viewport. Within a frame the steps share two records of occupied
 * room, one for dots and one for text, which are emptied at the start and filled in drawing order,
 * so that earlier texts win over later ones. Hit testing reads the same cached coordinates.
 */
#include "window/plan_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/grid_spacing.h"
#include "core/plan_text.h"
#include "window/theme.h"

namespace user_export {
namespace {

constexpr double kGridStep = 110;      // grid lines about this many pixels apart
constexpr double kScaleBarMost = 120;  // pixels
// Between a dot and its label: more than a cell of the dots' cover and the label's
// padding, so that a label is never kept off by its own dot.
constexpr double kLabelGap = 4;
// The label gap of 4 has to stay above this cell plus the padding, 2 + 1 = 3.
constexpr double kCoverCell = 2;
constexpr double kLabelPadding = 1;  // around a label's text, kept free of other labels
constexpr double kCellWidth = 48, kCellHeight = 14;

// Printable ASCII within the label's bound: its width is the sum of its characters'.
bool plain_ascii(const std::string& id) {
    if (id.size() > std::size_t(kLongestShownId)) return false;
    // Bytes of 0x80 and up fail whether char is signed or not, so UTF-8 text is measured as a
    // whole. What passes is also a valid index into ascii_advance_, which is filled from 0x20 to
    // 0x7E.
    return std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

LabelBox box_of(const QRectF& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }

}  // namespace

// The 1 × 1 thinner and cover grid are placeholders; prepare_frame replaces them once it meets a
// new viewport size.
PlanPainter::PlanPainter()
    : label_font_(ui_font(8)),
      grid_font_(ui_font(7)),
      label_veil_(BG_CODE),
      thinner_({0, 0, 1, 1}, 1, 1),
      dots_({0, 0, 1, 1}, 1) {
    label_veil_.setAlpha(170);
    const QFontMetricsF metrics(label_font_);
    for (int c = 0x20; c < 0x7F; ++c) ascii_advance_[c] = float(metrics.horizontalAdvance(QChar(c)));
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();
}

// Reads plan_, so set_plan has to store the new plan before it measures. Adding up cached advances
// spares most plain ids a text measurement; other ids are measured in the form label_text gives
// them, which is also the form drawn.
double PlanPainter::label_width(std::size_t point) const {
    const std::string& id = plan_->points[point].id;
    if (!plain_ascii(id)) return QFontMetricsF(label_font_).horizontalAdvance(label_text(id));
    double width = 0;
    for (char c : id) width += ascii_advance_[int(c)];
    return width;
}

// Keeps the pointer, not a copy: the plan has to outlive its use here, and a change to its points
// needs another call, since the cached arrays run parallel to them. The marked and hovered points
// are dropped because their indices belong to the old plan.
void PlanPainter::set_plan(const SitePlan* plan) {
    plan_ = plan;
    marked_.reset();
    hovered_.reset();
    const std::size_t count = plan ? plan->points.size() : 0;
    rights_.resize(count);
    ups_.resize(count);
    label_widths_.resize(count);
    label_order_.clear();
    label_order_.reserve(count);
    on_screen_.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        rights_[i] = plan_right(*plan, plan->points[i]);
        ups_[i] = plan_up(*plan, plan->points[i]);
        label_widths_[i] = float(label_width(i));
    }
    // Without a plan the count was 0, so the arrays are now empty and point_at finds nothing.
    if (plan == nullptr) return;
    // Labels get room in this order, far points first. With points 0 to 4 and far points 3 and 1
    // the order is 3, 1, 0, 2, 4; a point's far flag has to agree with far_points, or it is listed
    // twice or not at all.
    for (std::size_t i : plan->far_points) label_order_.push_back(std::uint32_t(i));
    for (std::size_t i = 0; i < count; ++i) {
        if (!plan->points[i].far) label_order_.push_back(std::uint32_t(i));
    }
}

void PlanPainter::prepare_frame(const PlanViewport& viewport, qreal dpr) {
    if (sprite_ratio_ != dpr) {
        sprite_ratio_ = dpr;
        dot_ = dot_sprite(QColor(ACCENT), kDotRadius, dpr);
        far_dot_ = dot_sprite(QColor(DANGER), kFarDotRadius, dpr);
        marked_ring_ = ring_sprite(QColor(FG_MAIN), kFarDotRadius + 3, 1.5, dpr);
        hovered_ring_ = ring_sprite(QColor(ACCENT_HV), kFarDotRadius + 2, 1.5, dpr);
    }
    // Rounded up so that a partial pixel at the edge is covered: 333 wide at ratio 1.5 is 499.5,
    // hence 500.
    const QSize device(int(std::ceil(viewport.size.width() * dpr)), int(std::ceil(viewport.size.height() * dpr)));
    if (layer_.size() != device) {
        layer_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
        stamped_.assign(std::size_t(device.width()) * std::size_t(device.height()), 0);
    }
    // Set on each frame, as the ratio can change while the device size stays: 400 at ratio 1 and
    // 200 at ratio 2 are both 400 pixels.
    layer_.setDevicePixelRatio(dpr);
    if (thinner_size_ != viewport.size) {
        thinner_size_ = viewport.size;
        const LabelBox screen{0, 0, viewport.size.width(), viewport.size.height()};
        thinner_ = LabelThinner(screen, kCellWidth, kCellHeight);
        dots_ = CoverGrid(screen, kCoverCell);
    }
    thinner_.clear();
    dots_.clear();
    drawn_labels_.clear();
}

void PlanPainter::paint(QPainter& painter, const PlanViewport& viewport, qreal dpr) {
    prepare_frame(viewport, dpr);
    painter.fillRect(QRectF(QPointF(0, 0), viewport.size), QColor(BG_CODE));
    if (plan_ == nullptr || plan_->points.empty()) return;  // no grid around nothing
    // The dots first, so that every text keeps clear of them; they are shown over the grid.
    stamp_points(viewport, dpr);
    // The scale bar and the axis hint claim their room before the grid values and labels, which
    // then have to give way.
    paint_scale_bar(painter, viewport);
    paint_axes(painter);
    paint_grid(painter, viewport);
    painter.drawImage(QPointF(0, 0), layer_);
    paint_labels(painter, viewport);
}

bool PlanPainter::place_text(QPainter& painter, QPointF at, const QString& text, double width) {
    const QRectF box(at.x(), at.y() - ascent_, width, ascent_ + descent_);
    const QRectF padded = box.adjusted(-kLabelPadding, -kLabelPadding, kLabelPadding, kLabelPadding);
    const QRectF screen(QPointF(0, 0), thinner_size_);
    // The thinner comes last because a successful place also claims the room; a text refused by
    // the screen edge or a dot must not block others.
    if (!screen.contains(padded) || dots_.covers(box_of(padded)) || !thinner_.place(box_of(padded))) return false;
    // A veil of the background under the text keeps it legible over a cloud of dots.
    painter.fillRect(padded, label_veil_);
    painter.drawText(at, text);
    drawn_labels_.push_back(box);
    return true;
}

// The baseline starts at `at`, and `metrics` has to belong to the font already set on the painter.
// A value without room is dropped while its grid line stays.
void PlanPainter::place_grid_value(QPainter& painter, QPointF at, const QString& value, const QFontMetricsF& metrics) {
    const QRectF box(at.x(), at.y() - metrics.ascent(), metrics.horizontalAdvance(value), metrics.height());
    const bool free = QRectF(QPointF(0, 0), thinner_size_).contains(box) && !dots_.covers(box_of(box));
    if (!free || !thinner_.place(box_of(box))) return;
    painter.setPen(QColor(FG_SUB));
    painter.drawText(at, value);
}

void PlanPainter::paint_grid(QPainter& painter, const PlanViewport& viewport) {
    const double width = viewport.size.width(), height = viewport.size.height();
    // Width divided by scale is the span in plan units. A view 900 pixels wide asks for 8 lines, a
    // narrow one for at least 2.
    const double step = grid_spacing(width / viewport.scale, std::max(2, int(width / kGridStep)));
    const QFontMetricsF metrics(grid_font_);
    painter.setFont(grid_font_);
    const double last_right = std::floor(viewport.right_at(width) / step);
    // Counts whole multiples of the step rather than adding it up, so rounding errors do not
    // accumulate. A view from 12 to 47 with step 10 runs k from 2 to 4, giving lines at 20, 30 and
    // 40.
    for (double k = std::ceil(viewport.right_at(0) / step); k <= last_right; ++k) {
        const double x = std::round(viewport.to_view(k * step, 0).x()) + 0.5;
        // Set again on each pass, because place_grid_value leaves its own text colour behind.
        painter.setPen(QColor(BORDER));
        painter.drawLine(QPointF(x, 0), QPointF(x, height));
        const QString value = step_value_text(k * step, step);
        place_grid_value(painter, QPointF(x + 3, height - 4), value, metrics);
    }
    // View y grows downwards, so the top edge holds the largest value and the bottom edge the
    // smallest.
    const double last_up = std::floor(viewport.up_at(0) / step);
    for (double k = std::ceil(viewport.up_at(height) / step); k <= last_up; ++k) {
        const double y = std::round(viewport.to_view(0, k * step).y()) + 0.5;
        painter.setPen(QColor(BORDER));
        painter.drawLine(QPointF(0, y), QPointF(width, y));
        const QString value = step_value_text(k * step, step);
        place_grid_value(painter, QPointF(4, y - 3), value, metrics);
    }
}

void PlanPainter::stamp_points(const PlanViewport& viewport, qreal dpr) {
    layer_.fill(Qt::transparent);
    std::memset(stamped_.data(), 0, stamped_.size());
    const StampLayer layer(layer_);
    // A point just outside the view can still show its edge. The widest shape is the marked ring,
    // which ends within 4.5 pixels beyond the far dot's radius.
    const double reach = kFarDotRadius + 6;
    const double width = viewport.size.width(), height = viewport.size.height();
    const auto stamp_kind = [&](bool far, const MarkerSprite& sprite) {
        for (std::size_t i = 0; i < rights_.size(); ++i) {
            if (plan_->points[i].far != far) continue;
            const QPointF at = viewport.to_view(rights_[i], ups_[i]);
            const bool visible = at.x() > -reach && at.x() < width + reach && at.y() > -reach &&
                                 at.y() < height + reach;
            // Recorded before the duplicate check below, so a point whose dot is skipped can still
            // get its label.
            on_screen_[i] = visible;
            if (!visible) continue;
            const int x = int(std::floor(at.x() * dpr)), y = int(std::floor(at.y() * dpr));
            const bool inside = x >= 0 && y >= 0 && x < layer.width && y < layer.height;
            if (inside) {
                std::uint8_t& mark = stamped_[std::size_t(y) * std::size_t(layer.width) + std::size_t(x)];
                // One bit per kind: a second dot of the same kind on the same device pixel would
                // only repeat the sprite and thicken its soft edges. A far dot still goes over an
                // ordinary one. Points outside the layer have no byte here and are stamped each
                // time, clipped.
                if (mark & (far ? 2 : 1)) continue;
                mark |= far ? 2 : 1;
            }
            stamp(layer, sprite, x, y);
            const double r = far ? kFarDotRadius : kDotRadius;
            dots_.mark({at.x() - r, at.y() - r, at.x() + r, at.y() + r});
        }
    };
    stamp_kind(false, dot_);
    stamp_kind(true, far_dot_);  // over the others
    // The marked ring comes second and so lies over the hovered one. Rings are not entered in the
    // dots' cover, so hovering does not move any label.
    for (const auto& [point, ring] : {std::pair{hovered_, &hovered_ring_}, std::pair{marked_, &marked_ring_}}) {
        if (!point || *point >= rights_.size() || !on_screen_[*point]) continue;
        const QPointF at = viewport.to_view(rights_[*point], ups_[*point]);
        stamp(layer, *ring, int(std::floor(at.x() * dpr)), int(std::floor(at.y() * dpr)));
    }
}

void PlanPainter::paint_labels(QPainter& painter, const PlanViewport& viewport) {
    painter.setFont(label_font_);
    painter.setPen(QColor(FG_LABEL));
    // Shifts the baseline so that the text is centred on the point: ascent 10 and descent 2 give
    // 4, and the box runs from 6 above to 6 below.
    const double middle = (ascent_ - descent_) / 2;
    for (std::uint32_t i : label_order_) {
        if (!on_screen_[i]) continue;
        const QPointF at = viewport.to_view(rights_[i], ups_[i]);
        const double radius = plan_->points[i].far ? kFarDotRadius : kDotRadius;
        const double width = label_widths_[i];
        const QString text = label_text(plan_->points[i].id);
        // Right of the dot first, then left, otherwise no label. For x 100, radius 3 and width 30
        // the text starts at 107, or at 63 so that it ends at 93.
        for (const double left : {at.x() + radius + kLabelGap, at.x() - radius - kLabelGap - width}) {
            if (place_text(painter, QPointF(left, at.y() + middle), text, width)) break;
        }
    }
}

void PlanPainter::paint_scale_bar(QPainter& painter, const PlanViewport& viewport) {
    // The scale is in pixels per plan unit: at 2.5 the bar may stand for at most 48 units, and a
    // length of 20 would be 50 pixels long.
    const double length = round_length_at_most(kScaleBarMost / viewport.scale);
    const double pixels = length * viewport.scale;
    const double right = viewport.size.width() - 16, y = viewport.size.height() - 22;
    const QLineF bar(right - pixels, y, right, y);
    const std::string_view unit = unit_text(plan_->choice.unit);
    const QString text = step_value_text(length, length) + QLatin1Char(' ') + QLatin1String(unit.data(), unit.size());
    const QFontMetricsF metrics(grid_font_);
    const double text_width = metrics.horizontalAdvance(text);
    // The result is ignored, since the bar is drawn in any case; the call only keeps later texts
    // away.
    thinner_.place(box_of(QRectF(bar.x1() - 2, y - metrics.height() - 4, pixels + 4, metrics.height() + 8)));
    painter.setPen(QPen(QColor(FG_LABEL), 2));
    painter.drawLine(bar);
    painter.setPen(QPen(QColor(FG_LABEL), 1));
    for (const double x : {bar.x1(), bar.x2()}) painter.drawLine(QPointF(x, y - 4), QPointF(x, y + 4));
    painter.setFont(grid_font_);
    painter.drawText(QPointF(right - pixels / 2 - text_width / 2, y - 6), text);
}

void PlanPainter::paint_axes(QPainter& painter) {
    const bool swapped = plan_->swap_xy;
    const QString text = swapped ? QStringLiteral("Y →   X ↑") : QStringLiteral("X →   Y ↑");
    const QFontMetricsF metrics(grid_font_);
    const QPointF at(8, 8 + metrics.ascent());
    thinner_.place(box_of(QRectF(at.x() - 2, 4, metrics.horizontalAdvance(text) + 4, metrics.height() + 8)));
    painter.setFont(grid_font_);
    painter.setPen(QColor(FG_SUB));
    painter.drawText(at, text);
}

// Scans all points, on screen or not, comparing squared distances in view pixels. `within` may be
// null; otherwise it receives the number of points in the radius, 0 included.
std::optional<std::size_t> PlanPainter::point_at(QPointF at, const PlanViewport& viewport, double radius,
                                                 std::size_t* within) const {
    std::optional<std::size_t> nearest;
    double nearest_distance = radius * radius;
    std::size_t count = 0;
    for (std::size_t i = 0; i < rights_.size(); ++i) {
        const QPointF d = viewport.to_view(rights_[i], ups_[i]) - at;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance > radius * radius) continue;
        ++count;
        // The nearest; of equal ones the far point, then the first.
        const bool better = !nearest || distance < nearest_distance ||
                            (distance == nearest_distance && plan_->points[i].far && !plan_->points[*nearest].far);
        // The test for no nearest point yet lets one exactly on the radius count, where the strict
        // comparison alone would refuse it.
        if (better) {
            nearest = i;
            nearest_distance = distance;
        }
    }
    if (within) *within = count;
    return nearest;
}

}  // namespace user_export
