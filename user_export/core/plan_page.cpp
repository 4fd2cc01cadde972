#include "core/plan_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/grid_spacing.h"
#include "core/helvetica_metrics.h"
#include "core/label_thinning.h"
#include "core/plan_text.h"
#include "shared/number_format.h"
#include "shared/stored_time.h"

namespace user_export {
namespace {

constexpr double kMargin = 28.35;  // 10 mm
constexpr double kBandHeight = 50;
constexpr double kFramePadding = 24;  // room for the labels of the outermost points
constexpr double kGridLabelSize = 6.0;
constexpr double kTitleSize = 8.0;
constexpr double kGridStep = 90;  // about this far apart on the page
constexpr double kScaleBarMost = 150;
// Between a dot and its label: more than a cell of the dots' cover, so that a label is
// never kept off by its own dot.
constexpr double kLabelGap = 2.0;

QRectF title_band() { return {kMargin, kPageHeight - kMargin - kBandHeight, kPageWidth - 2 * kMargin, kBandHeight}; }

double grid_step_of(const PagePlacement& placement) {
    const double width = placement.frame.width();
    return grid_spacing(width / placement.viewport.scale, std::max(1, static_cast<int>(width / kGridStep)));
}

// The box of a label whose baseline starts at `at`, with half a point around it.
LabelBox text_box(QPointF at, double size, double width) {
    return {at.x() - 0.5, at.y() - 0.75 * size - 0.5, at.x() + width + 0.5, at.y() + 0.22 * size + 0.5};
}

bool inside(const LabelBox& box, const QRectF& frame) {
    return box.left >= frame.left() && box.right <= frame.right() && box.top >= frame.top() &&
           box.bottom <= frame.bottom();
}

// `text` shortened with "…" until it is no wider than `width`.
QString elided(QString text, double size, double width) {
    if (helvetica_width(text, size) <= width) return text;
    while (!text.isEmpty() && helvetica_width(text + QStringLiteral("…"), size) > width) text.chop(1);
    return text + QStringLiteral("…");
}

// What a text on the plan must keep clear of: the texts kept so far and the dots.
struct Obstacles {
    LabelThinner texts;
    CoverGrid dots;
};

Obstacles obstacles_of(const SitePlan& plan, const PagePlacement& placement) {
    const QRectF& frame = placement.frame;
    const LabelBox area{frame.left(), frame.top(), frame.right(), frame.bottom()};
    // Cells no wider than the gap between a dot and its own label.
    Obstacles obstacles{LabelThinner(area, 40, 8), CoverGrid(area, 1.0)};
    for (const PlanPoint& point : plan.points) {
        const QPointF dot = placement.to_page(plan_right(plan, point), plan_up(plan, point));
        const double r = point.far ? kFarRingRadius : kDotRadius;
        obstacles.dots.mark({dot.x() - r, dot.y() - r, dot.x() + r, dot.y() + r});
    }
    return obstacles;
}

// Draws `text`, `width` wide, where its box fits into the frame and is clear of the obstacles.
bool place_text(const QRectF& frame, QPointF at, double size, const QString& text, double width, Obstacles& obstacles,
                PlanDrawing& drawing) {
    const LabelBox box = text_box(at, size, width);
    if (!inside(box, frame) || obstacles.dots.covers(box) || !obstacles.texts.place(box)) return false;
    drawing.text(at, size, false, text);
    return true;
}

// The grid's lines across the frame, each labelled with its value inside the frame: the
// vertical ones along the bottom edge, the horizontal ones along the left edge.
void draw_grid_lines(const PagePlacement& placement, double step, PlanDrawing& drawing, Obstacles& obstacles) {
    const QRectF& frame = placement.frame;
    const PlanViewport& view = placement.viewport;
    const double last_right = std::floor(view.right_at(frame.width()) / step);
    for (double k = std::ceil(view.right_at(0) / step); k <= last_right; ++k) {
        const double x = frame.left() + view.to_view(k * step, 0).x();
        drawing.line({x, frame.top()}, {x, frame.bottom()}, 0.3, true);
        const QString label = step_value_text(k * step, step);
        place_text(frame, {x + 1.5, frame.bottom() - 2.5}, kGridLabelSize, label,
                   helvetica_width(label, kGridLabelSize), obstacles, drawing);
    }
    const double last_up = std::floor(view.up_at(0) / step);
    for (double k = std::ceil(view.up_at(frame.height()) / step); k <= last_up; ++k) {
        const double y = frame.top() + view.to_view(0, k * step).y();
        drawing.line({frame.left(), y}, {frame.right(), y}, 0.3, true);
        const QString label = step_value_text(k * step, step);
        place_text(frame, {frame.left() + 2, y - 1.5}, kGridLabelSize, label, helvetica_width(label, kGridLabelSize),
                   obstacles, drawing);
    }
}

// Far points first, then the rest in row order; each label right of its dot, or left of
// it where the right is taken.
void draw_point_labels(const SitePlan& plan, const PagePlacement& placement, PlanDrawing& drawing,
                       Obstacles& obstacles) {
    const auto try_label = [&](const PlanPoint& point) {
        const QString label = label_text(point.id);
        const double width = helvetica_width(label, kLabelSize);  // estimated once, tried twice
        const QPointF dot = placement.to_page(plan_right(plan, point), plan_up(plan, point));
        const double baseline = dot.y() + 0.3 * kLabelSize;
        const double reach = (point.far ? kFarRingRadius : kDotRadius) + kLabelGap;
        for (const double left : {dot.x() + reach, dot.x() - reach - width}) {
            if (place_text(placement.frame, {left, baseline}, kLabelSize, label, width, obstacles, drawing)) return;
        }
    };
    for (std::size_t index : plan.far_points) try_label(plan.points[index]);
    for (const PlanPoint& point : plan.points) {
        if (!point.far) try_label(point);
    }
}

QString points_line(const SitePlan& plan) {
    QString line = QStringLiteral("Punkte: %1").arg(plan.rows);
    if (plan.unlocated > 0) line += QStringLiteral(", davon %1").arg(unlocated_text(plan.unlocated));
    return line;
}

void draw_scale_bar(const SitePlan& plan, const PagePlacement& placement, QPointF at, PlanDrawing& drawing) {
    const double scale = placement.viewport.scale;
    const double length = round_length_at_most(kScaleBarMost / scale);
    const double end = at.x() + length * scale;
    drawing.line(at, {end, at.y()}, 1.2, false);
    for (const double x : {at.x(), (at.x() + end) / 2, end}) drawing.line({x, at.y() - 3}, {x, at.y() + 3}, 0.6, false);
    const std::string_view unit = unit_text(plan.choice.unit);
    drawing.text({end + 6, at.y() + 3}, kTitleSize, false,
                 step_value_text(length, length) + QLatin1Char(' ') + QString::fromLatin1(unit.data(), unit.size()));
}

void draw_title_block(const SitePlan& plan, const PagePlacement& placement, PlanDrawing& drawing) {
    const QRectF band = title_band();
    drawing.rectangle(band, 0.8);
    const double column_width = 240, gap = 16;
    const double left = band.left() + 8, middle = left + column_width + gap, right = middle + column_width + gap;
    const double row1 = band.top() + 14, row2 = band.top() + 27, row3 = band.top() + 40;
    const std::string_view unit = unit_text(plan.choice.unit);
    const auto project = QString::fromUtf8(plan.project.data(), qsizetype(plan.project.size()));
    const auto updated = QString::fromStdString(shared::fmt_ts(plan.updated));
    const QString id_format = plan.choice.id_format == IdFormat::reality_capture ? QStringLiteral("RealityCapture")
                                                                                 : QStringLiteral("Standard");

    drawing.text({left, row1}, 11, true, QStringLiteral("Lageplan"));
    drawing.text({left, row2}, kTitleSize, false,
                 elided(QStringLiteral("Projekt: ") + project, kTitleSize, column_width));
    drawing.text({left, row3}, kTitleSize, false, points_line(plan));
    drawing.text(
        {middle, row1}, kTitleSize, false,
        QStringLiteral("Einheit: %1  ·  ID-Format: %2").arg(QLatin1String(unit.data(), unit.size()), id_format));
    drawing.text({middle, row2}, kTitleSize, false,
                 elided(QStringLiteral("Stand der Daten: ") + updated, kTitleSize, column_width));
    drawing.text({middle, row3}, kTitleSize, false, elided(far_points_text(plan), kTitleSize, column_width));
    if (!plan.points.empty()) draw_scale_bar(plan, placement, {right, band.top() + 17}, drawing);
    drawing.text({right, row3}, kTitleSize, false,
                 plan.swap_xy ? QStringLiteral("Y nach rechts, X nach oben (X/Y getauscht)")
                              : QStringLiteral("X nach rechts, Y nach oben"));
}

}  // namespace

void append_page_number(std::string& out, double v) {
    // Beyond a page by far (or not a number): the exact, slower form.
    if (!(std::abs(v) < 1e12)) return shared::append_fixed(out, v, 2);
    const long long hundredths = std::llround(v * 100);
    if (hundredths < 0) out += '-';
    const unsigned long long magnitude = static_cast<unsigned long long>(std::llabs(hundredths));
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, magnitude / 100).ptr);
    out += '.';
    out += static_cast<char>('0' + magnitude % 100 / 10);
    out += static_cast<char>('0' + magnitude % 10);
}

PagePlacement place_plan(const SitePlan& plan) {
    PagePlacement placement;
    placement.frame = QRectF(QPointF(kMargin, kMargin), QPointF(kPageWidth - kMargin, title_band().top() - 8));
    placement.viewport.size = placement.frame.size();
    const PlanBounds bounds = plan_bounds(plan);
    placement.viewport.fit(bounds, kFramePadding, metre_in(plan.choice.unit));
    const double step = grid_step_of(placement);
    placement.origin_right = std::floor(bounds.left / step) * step;
    placement.origin_up = std::floor(bounds.bottom / step) * step;
    return placement;
}

void draw_plan_page(const SitePlan& plan, PlanDrawing& drawing) {
    const PagePlacement placement = place_plan(plan);
    drawing.rectangle(placement.frame, 0.8);
    draw_title_block(plan, placement, drawing);
    if (plan.points.empty()) {  // no grid and no scale around nothing
        const QString note = QStringLiteral("Keine Punkte mit Lage");
        const QPointF middle = placement.frame.center();
        drawing.text({middle.x() - helvetica_width(note, 10) / 2, middle.y()}, 10, false, note);
        return;
    }
    Obstacles obstacles = obstacles_of(plan, placement);
    draw_grid_lines(placement, grid_step_of(placement), drawing, obstacles);
    drawing.points(plan, placement);
    draw_point_labels(plan, placement, drawing, obstacles);
}

}  // namespace user_export
