#pragma once
// The project panel at the left of the main screen: "PROJEKTE", the filter, the project
// list and the chosen project's point count and date. It shows a ProjectBrowserModel:
// the list follows the model's names, what it shows follows the model's filter.

#include <QFrame>
#include <QString>
#include <optional>

#include "core/project_browser_model.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace user_export {

class ProjectPanel : public QFrame {
    Q_OBJECT

public:
    ProjectPanel(ProjectBrowserModel& model, QWidget* parent);

    // The text of the list's first selected line; none when no line is selected.
    std::optional<QString> selected_name() const;
    // Puts the list's selection on the model's chosen project, without reporting it.
    void show_chosen();
    void show_info(const QString& text);
    void clear_info();
    // Brings the current line into view when it is shown.
    void scroll_to_current();

Q_SIGNALS:
    // The user changed the list's selection (a click, the arrow keys).
    void selection_changed();
    // The user typed in the filter or emptied it.
    void filter_edited(const QString& text);
    // F5.
    void reload_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_list_area();
    void connect_keys();
    void fill_list();
    void insert_name(int row);
    void show_filtered();

    ProjectBrowserModel& model_;
    QLineEdit* filter_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* info_ = nullptr;
};

}  // namespace user_export
