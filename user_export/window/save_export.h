#pragma once
// "Speichern…": the preview, exactly as shown, into a file the user picks, under a
// proposed name.

#include "core/export_preview.h"
#include "core/project_browser_model.h"
#include "core/signed_in_state.h"
#include "core/start_folder.h"

class QWidget;

namespace user_export {

class Dialogs;
class StatusBar;

class SaveExport {
public:
    // What it reads and where it tells what it did; `owner` owns its dialogs.
    struct Parts {
        QWidget* owner;
        const SignedInState& signed_in;
        const ProjectBrowserModel& browser;
        const ExportPreview& preview;
        StatusBar& status;
        Dialogs& dialogs;
        StartFolder& start_folder;
    };
    explicit SaveExport(Parts parts) : parts_(parts) {}

    void _save();

private:
    Parts parts_;
};

}  // namespace user_export
