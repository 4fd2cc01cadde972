#pragma once
// The painted part of the site plan: X to the right and Y up at one scale, fitted to the
// view when a plan is set. The wheel zooms about the pointer, dragging pans, Home or a
// double click fits everything again, + and - zoom about the middle. Hovering over a point
// tells its details; clicking one marks it and tells its row.

#include <QString>
#include <QWidget>
#include <cstddef>
#include <optional>

#include "core/plan_viewport.h"
#include "core/site_plan.h"
#include "window/plan_painter.h"

namespace user_export {

class SitePlanCanvas : public QWidget {
    Q_OBJECT

public:
    // A point is hit within this many pixels of its centre.
    static constexpr double kPickRadius = 7.0;
    // A press that moves less than this is a click, not a drag.
    static constexpr double kClickSlack = 4.0;
    // One notch of the wheel, and one press of + or -.
    static constexpr double kZoomStep = 1.25;

    explicit SitePlanCanvas(QWidget* parent = nullptr);

    // Shows `plan`, fitted; nothing is marked.
    void set_plan(SitePlan plan);
    // Shows `plan`, the same project in another unit or ID format, where the plan shown
    // was: the same part of the site stays in view (converted into the new unit; a fitted
    // plan is fitted again), and the same row stays marked.
    void replace_plan(SitePlan plan);
    // Shows `message` in place of a plan.
    void show_message(const QString& message);
    // Draws the points with X and Y swapped (or not), fitted again.
    void set_swap_xy(bool swap);

    const SitePlan& plan() const { return plan_; }
    bool has_plan() const { return has_plan_; }
    const QString& message() const { return message_; }
    const PlanViewport& viewport() const { return viewport_; }
    bool fitted() const { return fitted_; }

    void fit_all();
    // Multiplies the scale by `factor`, keeping the plan point under `at` (view pixels) there.
    void zoom_by(double factor, QPointF at);
    void pan_by(QPointF delta);

    // The point (its position in plan().points) under `at`, if any.
    std::optional<std::size_t> point_at(QPointF at) const;
    // Marks a point, as a click does, without telling.
    void set_marked(std::optional<std::size_t> point);
    std::optional<std::size_t> marked() const { return marked_; }
    // The boxes of the point labels the last frame drew, in view pixels.
    const std::vector<QRectF>& drawn_labels() const { return painter_.drawn_labels(); }

Q_SIGNALS:
    // A click on a point: its row in the project.
    void point_clicked(int row);
    // The pointer moved onto a point (its details) or off every point (empty).
    void hovered(const QString& details);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void hover_at(QPointF at);
    double least_scale() const;
    double most_scale() const;

    SitePlan plan_;
    bool has_plan_ = false;
    QString message_;
    PlanViewport viewport_;
    double fit_scale_ = 1;
    bool fitted_ = true;
    PlanPainter painter_;
    std::optional<std::size_t> marked_, hovered_;
    std::optional<QPointF> pressed_at_;
    QPointF drag_from_;
    bool dragging_ = false;
};

}  // namespace user_export
