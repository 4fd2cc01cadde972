#pragma once
// The site plan as the preview's second view, "Lageplan" (Ctrl+L): the chosen project's
// plan under the export choice, beside its text.
//
// The plan is built only while it is shown: a change of project or choice with the text
// shown marks it out of date, and showing it builds it then, so that a user who never
// looks at the plan never pays for one. A new choice for the same project keeps the part
// in view and the marked point (SitePlanView::replace_plan); another project is fitted.
// A project whose export fails shows the export's failure in place of the plan.
//
// While the plan is shown, the status line names its points without a position and those
// far from the rest. A click on a point marks its row in the text, which is scrolled to it.

#include <QObject>
#include <QString>
#include <cstddef>
#include <optional>

#include "core/export_preview.h"
#include "core/project_browser_model.h"
#include "shared/rc_mapping.h"

namespace user_export {

class PreviewPane;
class SitePlanView;
class StatusBar;

class PlanPreview : public QObject {
    Q_OBJECT

public:
    struct Parts {
        const ProjectBrowserModel& browser;
        const ExportPreview& preview;
        const shared::RcMapping& rc_mapping;
        PreviewPane& pane;
        StatusBar& status;
    };
    // Adds the plan's view to the pane; build it after the pane.
    PlanPreview(Parts parts, QObject* parent);

    // Whether the plan is the view shown.
    bool shown() const;
    const SitePlanView& view() const { return *view_; }

private:
    void preview_changed();
    void view_switched(int view);
    void build();
    // In place of the plan, as the status line shows it.
    void show_failure(const QString& message);
    // The marked row's line in the text, when the text is of that project.
    void mark_text_row();

    Parts parts_;
    SitePlanView* view_;
    int page_ = 0;
    // The project of the plan and of the marked row; another one is fitted anew.
    std::optional<QString> project_;
    bool another_project_ = true;
    bool out_of_date_ = true;
    std::optional<std::size_t> marked_row_;
};

}  // namespace user_export
