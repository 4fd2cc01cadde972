/*
 * Puts a SitePlanCanvas above a bar with its status, the hovered point's details and the swap box.
 * The box decides the swap: its state is written into a plan before the canvas gets it, and a
 * later toggle goes to the canvas and then out as swap_changed. After a new plan or message, the
 * point line is emptied and the status is worked out again from what the canvas holds.
 */
#include "window/site_plan_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/plan_text.h"
#include "window/site_plan_canvas.h"
#include "window/theme.h"

namespace user_export {
namespace {

QLabel* bar_label(const QString& name, const QString& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);  // IDs come from outside
    label->setFont(UI_FONT());
    // The rule selects the label by its object name, so the colours do not spread to its tooltip.
    label->setStyleSheet(QStringLiteral("QLabel#%1 { %2 }").arg(name, colours(BG_PANEL, colour)));
    return label;
}

}  // namespace

SitePlanView::SitePlanView(QWidget* parent)
    : QWidget(parent),
      canvas_(new SitePlanCanvas(this)),
      status_(bar_label(QStringLiteral("site_plan_status"), DANGER, this)),
      point_(bar_label(QStringLiteral("site_plan_point"), FG_MAIN, this)),
      swap_(new QCheckBox(QStringLiteral("X/Y tauschen"), this)) {
    setObjectName(QStringLiteral("site_plan_view"));
    swap_->setObjectName(QStringLiteral("site_plan_swap"));
    swap_->setFont(UI_FONT());
    // A click on the box leaves the keyboard focus where it is, so Home, + and - keep working in
    // the canvas.
    swap_->setFocusPolicy(Qt::TabFocus);
    swap_->setStyleSheet(QStringLiteral("QCheckBox#site_plan_swap { %1 }"
                                        "QCheckBox#site_plan_swap::indicator { width: 12px; height: 12px;"
                                        " border: 1px solid %2; background-color: %3; }"
                                        "QCheckBox#site_plan_swap::indicator:checked { background-color: %4;"
                                        " border: 1px solid %4; }")
                             .arg(colours(BG_PANEL, FG_MAIN), BORDER, BG_INPUT, ACCENT));

    auto* bar = new QWidget(this);
    paint(bar, BG_PANEL);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 4, 14, 4);
    row->setSpacing(16);
    row->addWidget(status_);
    row->addWidget(point_, 1);
    row->addWidget(swap_);
    // Both lines give way where the bar is narrow; the status first takes what it needs.
    status_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // An explicit minimum overrides the one Qt derives from the text; without it a long status
    // would keep the window from getting narrower.
    status_->setMinimumSize(1, 1);
    // Ignored keeps the changing hover text from influencing the layout's width.
    point_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(canvas_, 1);
    column->addWidget(bar);

    connect(canvas_, &SitePlanCanvas::point_clicked, this, &SitePlanView::point_clicked);
    connect(canvas_, &SitePlanCanvas::hovered, point_, &QLabel::setText);
    connect(swap_, &QCheckBox::toggled, this, [this](bool swap) {
        // The canvas comes first, so a receiver of swap_changed that reads plan() finds the new
        // swap in it.
        canvas_->set_swap_xy(swap);
        Q_EMIT swap_changed(swap);
    });
}

void SitePlanView::set_plan(SitePlan plan) {
    plan.swap_xy = swap_->isChecked();
    canvas_->set_plan(std::move(plan));
    // The canvas forgets its hovered point without sending hovered, so the old details have to be
    // cleared here.
    point_->clear();
    show_status();
}

void SitePlanView::replace_plan(SitePlan plan) {
    plan.swap_xy = swap_->isChecked();
    canvas_->replace_plan(std::move(plan));
    point_->clear();
    show_status();
}

void SitePlanView::show_message(const QString& message) {
    canvas_->show_message(message);
    point_->clear();
    show_status();
}

const SitePlan& SitePlanView::plan() const { return canvas_->plan(); }
bool SitePlanView::has_plan() const { return canvas_->has_plan(); }
bool SitePlanView::swap_xy() const { return swap_->isChecked(); }
// Goes through the box, so a real change takes the same path as a click, swap_changed included;
// setting the present state sends nothing.
void SitePlanView::set_swap_xy(bool swap) { swap_->setChecked(swap); }

void SitePlanView::show_status() {
    const QString status = canvas_->has_plan() ? plan_status_text(canvas_->plan()) : QString();
    status_->setText(status);
    status_->setToolTip(status);  // the line may be cut where the bar is narrow
}

}  // namespace user_export
