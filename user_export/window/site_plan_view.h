#pragma once
// The "Lageplan" of the selected project: the plan itself (SitePlanCanvas, "site_plan")
// above a bar with the plan's status line ("3 Punkte ohne Lage  ·  2 Punkte weit abseits:
// P17, P23", "site_plan_status"), the details of the point under the pointer
// ("site_plan_point") and the switch "X/Y tauschen" ("site_plan_swap"), for data whose X
// is the northing. The switch keeps its state when a new plan is set.

#include <QWidget>

#include "core/site_plan.h"

class QCheckBox;
class QLabel;

namespace user_export {

class SitePlanCanvas;

class SitePlanView : public QWidget {
    Q_OBJECT

public:
    explicit SitePlanView(QWidget* parent = nullptr);

    // Shows `plan` fitted, drawn with the switch's swap (whatever the plan's own).
    void set_plan(SitePlan plan);
    // The same project after a change of unit or ID format: the part in view and the
    // marked point stay (SitePlanCanvas::replace_plan).
    void replace_plan(SitePlan plan);
    // Shows `message` in place of a plan (no project, or one that cannot be drawn).
    void show_message(const QString& message);

    // The plan as shown, its swap included: what "Speichern…" writes.
    const SitePlan& plan() const;
    bool has_plan() const;
    bool swap_xy() const;
    void set_swap_xy(bool swap);
    SitePlanCanvas* canvas() const { return canvas_; }

Q_SIGNALS:
    // A click on a point: its row in the project, the preview's data line.
    void point_clicked(int row);
    void swap_changed(bool swap);

private:
    void show_status();

    SitePlanCanvas* canvas_;
    QLabel* status_;
    QLabel* point_;
    QCheckBox* swap_;
};

}  // namespace user_export
