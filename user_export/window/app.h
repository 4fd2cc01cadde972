#pragma once
// The one window of the program: the sign-in card, the main screen and their handlers.
// Every handler runs synchronously on the GUI thread.

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/session.h"
#include "core/settings_file.h"
#include "shared/rc_mapping.h"
#include "shared/records.h"
#include "window/preview_view.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QWidget;

namespace testing_support {
class WindowInternals;
}

namespace user_export {

class Dialogs;
struct ExportChoice;

// One loaded scan photo: the file as stored (empty when it was beyond the strip's memory
// budget: the viewer fetches it again), its name, and the object it came from.
struct PhotoEntry {
    std::string bytes;
    QString file_name;
    std::string object_name;
};

// The originals the strip keeps for the viewer, at most: a hundred photos of a few MB,
// or eight of a 100-megapixel camera. Beyond it a photo is fetched again when its viewer
// opens; nothing is written to disk for it.
inline constexpr std::size_t kStripBudgetBytes = std::size_t{512} << 20;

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tests find the controls by their object names, as a user finds them by sight; what no
    // control shows (the signed-in state, the loaded photos) and the few settings a test
    // makes small are read and set through this one friend of the test support.
    friend class ::testing_support::WindowInternals;

    void _load_proj_photos(const QString& proj_name);
    void _open_photo_popup(int index);
    std::optional<std::string> _fetch_photo_again(int index);
    void _download_photos();

    // The signed-in state: all three present or all three absent. The session holds the
    // ID token, renews it, and keeps the refresh token in memory until sign-out.
    std::unique_ptr<cloud::Session> _session;
    std::optional<QString> _uid;
    std::optional<QString> _username;

    shared::ProjectMap _projects;
    std::optional<QString> _sel_proj;
    QList<QPixmap> _photo_imgs;
    std::vector<PhotoEntry> _photo_data;
    std::size_t _strip_budget_bytes = kStripBudgetBytes;  // tests make it small
    // The screen area the photo viewer keeps within; none: the window's screen's.
    std::optional<QRect> _viewer_area;
    // False while the preview does not show an export of the current selection and choices.
    bool _preview_built = false;
    // The text the preview shows, exactly as built; the view shares it rather than copying it.
    QString _preview_text;

    QFrame* _login_frame = nullptr;
    QLineEdit* _e_user = nullptr;
    QLineEdit* _e_pass = nullptr;
    QPushButton* _login_button = nullptr;
    QLabel* _login_err = nullptr;
    // "Abbrechen" below the card's message line, shown while the sign-in takes longer than a second.
    QPushButton* _login_cancel_button = nullptr;
    QFrame* _main_frame = nullptr;
    QLabel* _lbl_user = nullptr;
    QPushButton* _logout_button = nullptr;
    QLineEdit* _proj_filter = nullptr;
    QListWidget* _lb_proj = nullptr;
    QLabel* _lbl_proj_info = nullptr;
    QComboBox* _format_choice = nullptr;
    QComboBox* _unit_choice = nullptr;
    QComboBox* _id_format_choice = nullptr;
    QPushButton* _save_button = nullptr;
    QPushButton* _photos_button = nullptr;
    QLabel* _lbl_info = nullptr;
    PreviewView* _preview = nullptr;
    QLabel* _lbl_photo_count = nullptr;
    QWidget* _photo_inner = nullptr;
    QLabel* _status = nullptr;
    // "Abbrechen" beside the status line, shown while a wait lasts longer than a second.
    QPushButton* _cancel_button = nullptr;

    // The handlers the window's controls call, in the order of the window's operations.
    void _build_ui();
    void _on_proj_select();
    void _login();
    void _logout();
    void _load_data();
    void _reload_projects();
    void _filter_projects();
    // What the drop-downs' texts below stand for.
    ExportChoice _export_choice() const;
    const shared::RcMapping* _get_rc_mapping() const;
    void _refresh_preview();
    void _set_preview(const QString& text);
    void _save();
    // Where the next save or folder dialog opens: the folder last chosen in one of them
    // during this session, at first the user's documents folder.
    QString _start_folder() const;

    // The three choices of the control bar, as their drop-downs show them.
    QString _fmt_var = QStringLiteral("Human Readable");
    QString _unit_var = QStringLiteral("m");
    QString _id_var = QStringLiteral("ID Standard");

    QWidget* _build_login_card(QWidget* parent);
    QWidget* _build_main_screen(QWidget* parent);
    QWidget* _build_top_bar(QWidget* parent);
    QWidget* _build_project_panel(QWidget* parent);
    QWidget* _build_right_side(QWidget* parent);
    QWidget* _build_control_bar(QWidget* parent);
    QWidget* _build_preview_bar(QWidget* parent);
    QWidget* _build_photo_strip(QWidget* parent);
    QWidget* _build_status_bar(QWidget* parent);
    void _bind();
    void _place_login_card();
    // A service's text is cut to three lines; the program's own (the settings file's
    // problems with the paths to look at, a refusal's line with its bounded code) is
    // shown whole.
    enum class LoginMessage { at_most_three_lines, whole };
    void _set_login_message(const QString& text, LoginMessage shown = LoginMessage::at_most_three_lines);
    void _clear_photo_cells();
    void _add_photo_cell(const QPixmap& thumb, const QString& file_name, int index);
    bool _signed_in() const;
    void _flush_display();

    QWidget* _root = nullptr;
    QScrollArea* _photo_canvas = nullptr;
    shared::RcMapping _rc_mapping;
    LoadedSettings _settings;
    bool _imaging_ok = false;
    Dialogs* _dialogs = nullptr;
    QString _last_folder;
    // The status line after the last project load, shown again when the filter is emptied.
    QString _loaded_status;
};

}  // namespace user_export
