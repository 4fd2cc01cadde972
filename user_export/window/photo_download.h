#pragma once
// "📷 Fotos…": every photo of the chosen project into "fotos" below a folder the user
// picks, with the progress in the status line; the first failure ends it and is told.

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/photo_storage.h"
#include "core/project_browser_model.h"
#include "core/signed_in_state.h"
#include "core/start_folder.h"

class QSaveFile;
class QWidget;

namespace user_export {

class Dialogs;
class StatusBar;

class PhotoDownload {
public:
    // What it reads and where it tells what it did; `owner` owns its dialogs.
    struct Parts {
        QWidget* owner;
        SignedInState& signed_in;
        const ProjectBrowserModel& browser;
        StatusBar& status;
        Dialogs& dialogs;
        StartFolder& start_folder;
    };
    explicit PhotoDownload(Parts parts) : parts_(parts) {}

    void _download_photos();

private:
    // One photo to write: its place in the listing (from 1), its object and file name.
    struct Planned {
        std::size_t position;
        std::string object_name;
        QString file_name;
    };

    std::optional<QString> target_folder();
    void refuse_folder(const QString& message);
    void fetch_listing_and_photos(const QString& folder);
    // Makes the folder now that there is something to put in it; false when it refused.
    bool make_target(const QString& folder);
    std::size_t write_photos(const QString& folder, const std::vector<Planned>& planned, std::size_t total);

    Parts parts_;
};

}  // namespace user_export
