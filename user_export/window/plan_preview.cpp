/*
 * Keeps the plan view in step with the chosen project and the text preview, without building a
 * plan that nobody sees. A change of the preview leads to build() at once while the plan is shown;
 * otherwise it sets out_of_date_, and the switch to the plan builds it then. Clicks go the other
 * way: the view reports a row, which marked_row_ keeps and mark_text_row() turns into a line of
 * the text.
 */
#include "window/plan_preview.h"

#include <QKeySequence>
#include <utility>

#include "core/failure_text.h"
#include "core/plan_text.h"
#include "core/preview_rows.h"
#include "core/site_plan.h"
#include "shared/export_error.h"
#include "window/preview_pane.h"
#include "window/site_plan_view.h"
#include "window/status_bar.h"

namespace user_export {

// Parts holds references, so the browser, the preview, the mapping, the pane and the status bar
// must outlive this object.
PlanPreview::PlanPreview(Parts parts, QObject* parent) : QObject(parent), parts_(parts), view_(new SitePlanView) {
    page_ = parts_.pane.add_view(QStringLiteral("Lageplan"), view_, QKeySequence(Qt::CTRL | Qt::Key_L),
                                 QStringLiteral("Lageplan der Punkte zeigen"));
    // After the pane's own connection: the text is replaced before its row is marked again.
    connect(&parts_.preview, &ExportPreview::changed, this, &PlanPreview::preview_changed);
    connect(&parts_.pane, &PreviewPane::view_shown, this, &PlanPreview::view_switched);
    connect(view_, &SitePlanView::point_clicked, this, [this](int row) {
        marked_row_ = std::size_t(row);
        mark_text_row();
    });
}

bool PlanPreview::shown() const { return parts_.pane.current_view() == page_; }

void PlanPreview::preview_changed() {
    const std::optional<QString>& chosen = parts_.browser.selected();
    if (chosen != project_) {
        project_ = chosen;
        // The flag stays set through further changes while the plan is hidden, until build() has a
        // plan to fit. The marked row goes because its number means nothing in another project.
        another_project_ = true;
        marked_row_.reset();
    }
    mark_text_row();
    if (shown()) {
        build();
        return;
    }
    out_of_date_ = true;
    // Nothing of another project (or of the user signed out) stays in memory.
    if (another_project_ && view_->has_plan()) view_->show_message(QString());
}

void PlanPreview::view_switched(int view) {
    if (view != page_) {
        parts_.status.clear_note();
    } else if (out_of_date_) {
        build();
    } else {
        parts_.status.show_note(view_->has_plan() ? plan_status_text(view_->plan()) : QString());
    }
}

void PlanPreview::build() {
    // Cleared before the early returns: a message is as current as a plan, so coming back to the
    // view builds nothing until the next change.
    out_of_date_ = false;
    const shared::ProjectRecord* record = parts_.browser.selected_record();
    const std::optional<QString>& chosen = parts_.browser.selected();
    if (!chosen || chosen->isEmpty() || record == nullptr) {
        view_->show_message(QStringLiteral("(kein Projekt ausgewählt)"));
        parts_.status.clear_note();
        return;
    }
    // The text's failure: the plan of an export that fails would show what is not exported.
    if (!parts_.preview.failure().isEmpty()) {
        show_failure(parts_.preview.failure());
        return;
    }
    SitePlan plan;
    try {
        plan = build_site_plan(chosen->toStdString(), *record, parts_.browser.choice(), parts_.rc_mapping,
                               view_->swap_xy());
    } catch (const shared::ExportError& e) {
        show_failure(exception_text(e));
        return;
    }
    // Reached only when the build succeeded. After a failure the flag is still set, so the
    // project's first real plan is fitted.
    if (std::exchange(another_project_, false)) {
        view_->set_plan(std::move(plan));
    } else {
        view_->replace_plan(std::move(plan));
    }
    // The plan was moved into the view, so the text is made from the view's copy.
    parts_.status.show_note(plan_status_text(view_->plan()));
}

void PlanPreview::show_failure(const QString& message) {
    view_->show_message(failure_line(message));
    parts_.status.clear_note();
}

void PlanPreview::mark_text_row() {
    const shared::ProjectRecord* record = parts_.browser.selected_record();
    if (!marked_row_ || record == nullptr || !parts_.preview.built()) {
        parts_.pane.mark_line(std::nullopt);
        return;
    }
    const std::optional<qsizetype> line = preview_line_of_row(*record, parts_.browser.choice(), parts_.rc_mapping,
                                                              *marked_row_, parts_.pane.line_count());
    parts_.pane.mark_line(line ? std::optional<int>(int(*line)) : std::nullopt);
}

}  // namespace user_export
