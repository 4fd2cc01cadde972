#pragma once
// "Speichern…" while the site plan is shown: the plan as shown, as an SVG or a PDF file
// the user picks, proposed beside the export's name ("Halle_3_anna_lageplan.svg").

#include "core/project_browser_model.h"
#include "core/signed_in_state.h"
#include "core/start_folder.h"

class QWidget;

namespace user_export {

class Dialogs;
class SitePlanView;
class StatusBar;

class SavePlan {
public:
    // What it reads and where it tells what it did; `owner` owns its dialogs.
    struct Parts {
        QWidget* owner;
        const SignedInState& signed_in;
        const ProjectBrowserModel& browser;
        const SitePlanView& plan;
        StatusBar& status;
        Dialogs& dialogs;
        StartFolder& start_folder;
    };
    explicit SavePlan(Parts parts) : parts_(parts) {}

    void save_plan();

private:
    Parts parts_;
};

}  // namespace user_export
