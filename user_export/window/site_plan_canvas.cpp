/*
 * Draws a site plan through painter_ and turns mouse, wheel and key input into changes of
 * viewport_, which painting and hit testing share. The hovered and marked points are positions in
 * plan_.points, so they mean nothing for another plan and set_plan drops them. fitted_ says
 * whether the view still follows the widget's size: fit_all sets it, zooming and panning clear it.
 * fit_all also records the fitted scale, from which the zoom limits are derived.
 */
#include "window/site_plan_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "core/plan_text.h"
#include "window/theme.h"

namespace user_export {
namespace {

constexpr double kFitMargin = 40;  // pixels free around the points when fitted
// Zoomed out at most to half the fitted scale; in at most to a tenth of a millimetre per pixel.
constexpr double kLeastOfFit = 0.5;
constexpr double kFinestMetresPerPixel = 1e-4;

}  // namespace

SitePlanCanvas::SitePlanCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("site_plan"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends mouse moves only while a button is down, and hovering would tell
    // nothing.
    setMouseTracking(true);
    // Qt does not clear the background for an opaque widget, so a frame has to cover the whole
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 80);
    viewport_.size = size();
}

void SitePlanCanvas::set_plan(SitePlan plan) {
    plan_ = std::move(plan);
    has_plan_ = true;
    message_.clear();
    marked_.reset();
    hovered_.reset();
    painter_.set_plan(&plan_);
    fit_all();
}

void SitePlanCanvas::replace_plan(SitePlan plan) {
    if (!has_plan_) {
        set_plan(std::move(plan));
        return;
    }
    // Taken before set_plan overwrites the old plan. If metre_in gives 1 for the old unit and 1000
    // for the new, the ratio is 1000: a scale of 50 becomes 0.05 and a centre at 12 becomes 12000,
    // which is the same place on screen.
    const double ratio = metre_in(plan.choice.unit) / metre_in(plan_.choice.unit);
    // The row is remembered, not the position, because the new plan's points may be in other
    // positions.
    const std::optional<std::size_t> marked_row = marked_ ? std::optional<std::size_t>(plan_.points[*marked_].row)
                                                          : std::nullopt;
    const PlanViewport kept = viewport_;
    const bool was_fitted = fitted_;
    set_plan(std::move(plan));
    // set_plan has just fitted the new plan, so fit_scale_ and the zoom limits are already in the
    // new unit; only the view is put back.
    if (!was_fitted) {
        viewport_.scale = kept.scale / ratio;
        viewport_.centre_right = kept.centre_right * ratio;
        viewport_.centre_up = kept.centre_up * ratio;
        fitted_ = false;
    }
    // If no point has the remembered row any more, nothing is marked.
    for (std::size_t i = 0; marked_row && i < plan_.points.size(); ++i) {
        if (plan_.points[i].row == *marked_row) set_marked(i);
    }
    update();
}

void SitePlanCanvas::show_message(const QString& message) {
    plan_ = SitePlan{};
    has_plan_ = false;
    message_ = message;
    marked_.reset();
    hovered_.reset();
    painter_.set_plan(nullptr);
    update();
}

void SitePlanCanvas::set_swap_xy(bool swap) {
    if (plan_.swap_xy == swap) return;
    plan_.swap_xy = swap;
    const std::optional<std::size_t> marked = marked_;
    // The painter gets the plan again after the swap, then the mark, which stays valid because the
    // points keep their positions.
    painter_.set_plan(has_plan_ ? &plan_ : nullptr);
    set_marked(marked);
    fit_all();
}

void SitePlanCanvas::fit_all() {
    viewport_.size = size();
    viewport_.fit(plan_bounds(plan_), kFitMargin, metre_in(plan_.choice.unit));
    fit_scale_ = viewport_.scale;
    fitted_ = true;
    update();
}

double SitePlanCanvas::least_scale() const { return fit_scale_ * kLeastOfFit; }

double SitePlanCanvas::most_scale() const {
    // With metre_in at 1000 the limit is 1 / (0.0001 * 1000) = 10 pixels per unit. A tiny plan may
    // be fitted at a larger scale than that; the maximum keeps the fitted scale within the limits.
    return std::max(fit_scale_, 1 / (kFinestMetresPerPixel * metre_in(plan_.choice.unit)));
}

void SitePlanCanvas::zoom_by(double factor, QPointF at) {
    viewport_.zoom_about(factor, at, least_scale(), most_scale());
    fitted_ = false;
    update();
}

void SitePlanCanvas::pan_by(QPointF delta) {
    viewport_.pan_by(delta);
    fitted_ = false;
    update();
}

std::optional<std::size_t> SitePlanCanvas::point_at(QPointF at) const {
    return painter_.point_at(at, viewport_, kPickRadius);
}

void SitePlanCanvas::set_marked(std::optional<std::size_t> point) {
    // A position past the end becomes no mark, so other methods may index plan_.points with
    // marked_ unchecked.
    marked_ = point && *point < plan_.points.size() ? point : std::nullopt;
    painter_.set_marked(marked_);
    update();
}

void SitePlanCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter_.set_hovered(hovered_);
    painter_.paint(painter, viewport_, devicePixelRatioF());
    QString note = message_;
    if (has_plan_ && plan_.points.empty()) note = QStringLiteral("Keine Punkte mit Lage");
    if (note.isEmpty()) return;
    painter.setPen(QColor(FG_SUB));
    painter.setFont(UI_FONT());
    painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, note);
}

void SitePlanCanvas::resizeEvent(QResizeEvent*) {
    if (fitted_) {
        fit_all();
        return;
    }
    // Zoomed or panned: the middle stays, and so does the scale.
    viewport_.size = size();
    update();
}

void SitePlanCanvas::wheelEvent(QWheelEvent* event) {
    // 120 is one notch of a wheel; touchpads send parts of one.
    const double notches = event->angleDelta().y() / 120.0;
    // Two notches give 1.25² = 1.5625, half a notch about 1.118, so partial steps add up to the
    // same zoom as whole ones. A purely sideways scroll gives 0 and leaves a fitted view fitted.
    if (notches != 0) zoom_by(std::pow(kZoomStep, notches), event->position());
    event->accept();
}

void SitePlanCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // pressed_at_ stays at the press to measure the slack; drag_from_ moves along with each pan.
    pressed_at_ = event->position();
    drag_from_ = event->position();
    dragging_ = false;
}

void SitePlanCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_at_ && (event->buttons() & Qt::LeftButton)) {
        const QPointF moved = event->position() - *pressed_at_;
        if (!dragging_ && std::hypot(moved.x(), moved.y()) >= kClickSlack) {
            dragging_ = true;
            setCursor(Qt::ClosedHandCursor);
        }
        if (dragging_) {
            // The first pan includes the slack already travelled: a move by (3, 4) is 5 pixels,
            // passes the limit of 4 and pans by all of it, so the plan stays under the pointer.
            pan_by(event->position() - drag_from_);
            drag_from_ = event->position();
        }
        return;
    }
    hover_at(event->position());
}

void SitePlanCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_at_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Read before the state is reset. Once a drag has begun, the release is no click, even back at
    // the starting place.
    const bool click = !dragging_;
    pressed_at_.reset();
    dragging_ = false;
    unsetCursor();
    if (!click) return;
    const std::optional<std::size_t> point = point_at(event->position());
    if (!point) return;
    set_marked(point);
    Q_EMIT point_clicked(static_cast<int>(plan_.points[*point].row));
}

void SitePlanCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    // Sets no pressed_at_, so the release that follows a double click does not count as a second
    // click on a point.
    if (event->button() == Qt::LeftButton) fit_all();
}

void SitePlanCanvas::keyPressEvent(QKeyEvent* event) {
    const QPointF middle(width() / 2.0, height() / 2.0);
    switch (event->key()) {
        case Qt::Key_Home: fit_all(); return;
        case Qt::Key_Plus: zoom_by(kZoomStep, middle); return;
        case Qt::Key_Minus: zoom_by(1 / kZoomStep, middle); return;
        default: QWidget::keyPressEvent(event);
    }
}

void SitePlanCanvas::leaveEvent(QEvent*) {
    if (!hovered_) return;
    hovered_.reset();
    update();
    Q_EMIT hovered(QString());
}

void SitePlanCanvas::hover_at(QPointF at) {
    std::size_t within = 0;
    const std::optional<std::size_t> point = painter_.point_at(at, viewport_, kPickRadius, &within);
    // Moves within the same point stop here, so the signal is sent on a change of point and not on
    // each mouse move.
    if (point == hovered_) return;
    hovered_ = point;
    update();
    if (!point) {
        Q_EMIT hovered(QString());
        return;
    }
    QString details = point_details_text(plan_, plan_.points[*point]);
    // within includes the point described: with 3 in reach the text says 2 more.
    if (within > 1) details += QStringLiteral("  ·  %1 weitere hier").arg(within - 1);
    Q_EMIT hovered(details);
}

}  // namespace user_export
