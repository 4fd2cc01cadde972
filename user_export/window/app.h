#pragma once
// The one window of the program: it builds the sign-in card and the main screen from
// their parts, connects them to the models of core, and holds the handlers that span
// more than one part. Every handler runs on the GUI thread; the project listing and the
// strip's photos arrive from threads of their own while the window takes input.

#include <QMainWindow>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

#include "core/settings_file.h"
#include "core/start_folder.h"
#include "shared/rc_mapping.h"
#include "shared/records.h"

class QFrame;
class QShortcut;

namespace user_export {

class ControlBar;
class Dialogs;
class ExportPreview;
class PhotoDownload;
class PhotoStrip;
class PhotoStripModel;
class PlanPreview;
class PreviewPane;
class ProjectBrowserModel;
class ProjectPanel;
class ProjectStream;
class SaveExport;
class SavePlan;
class SignInCard;
class SignedInState;
class StatusBar;
class TopBar;

// What start-up hands the window; fixed for the whole run.
struct Startup {
    shared::RcMapping rc_mapping;  // empty: only the standard ID format is offered
    LoadedSettings settings;
    bool imaging_ok = false;
    Dialogs* dialogs = nullptr;  // not owned
};

class App : public QMainWindow {
    Q_OBJECT

public:
    explicit App(Startup startup, QWidget* parent = nullptr);
    ~App() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();
    QFrame* build_main_screen(QWidget* parent);
    QWidget* build_right_side(QWidget* parent);
    void connect_parts();

    // The handlers the window's controls call.
    void _login();
    void _logout();
    void _load_data();
    void reload_projects();
    void filter_projects(const QString& text);
    void _on_proj_select();
    void _refresh_preview();
    // The listing's projects as they arrive, and its end.
    void take_projects();
    void projects_ended(const std::exception_ptr& failure);
    // "Abbrechen" or Escape while the listing or the strip's photos arrive: what has
    // arrived of the listing stays.
    void cancel_load();
    // "Abbrechen" and Escape offered while the listing or the strip's photos arrive.
    void offer_cancel();
    // Chooses the listed project `name` and shows it, as a click on it would.
    void choose(const QString& name);
    // After the listing: the first project chosen when none is.
    void choose_when_none();

    const Startup startup_;
    StartFolder start_folder_;

    // The models, found by their object names.
    SignedInState* signed_in_ = nullptr;
    ProjectBrowserModel* browser_ = nullptr;
    ExportPreview* preview_ = nullptr;
    PhotoStripModel* strip_ = nullptr;
    ProjectStream* project_stream_ = nullptr;
    // The project chosen before a reload, chosen again when it arrives.
    std::optional<QString> wanted_;
    QShortcut* cancel_key_ = nullptr;

    SignInCard* sign_in_card_ = nullptr;
    QFrame* main_screen_ = nullptr;
    TopBar* top_bar_ = nullptr;
    ProjectPanel* project_panel_ = nullptr;
    ControlBar* control_bar_ = nullptr;
    PreviewPane* preview_pane_ = nullptr;
    PhotoStrip* photo_strip_ = nullptr;
    StatusBar* status_bar_ = nullptr;
    PlanPreview* plan_ = nullptr;
    std::unique_ptr<SaveExport> save_;
    std::unique_ptr<SavePlan> save_plan_;
    std::unique_ptr<PhotoDownload> download_;
};

}  // namespace user_export
