#pragma once
// The preview: the bar with "VORSCHAU" and the line that names the choice, and below it
// the area that shows the export text. The area can hold further views of the chosen
// project beside the text; with more than one, buttons in the bar switch between them.

#include <QKeySequence>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/export_preview.h"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace user_export {

class PreviewView;

class PreviewPane : public QWidget {
    Q_OBJECT

public:
    PreviewPane(ExportPreview& model, QWidget* parent);

    // A further view, switched to by a button named `title` (with `tip` as its tooltip),
    // and by `key`, which switches between it and the text. The pane owns it. Returns the
    // view's number.
    int add_view(const QString& title, QWidget* view, const QKeySequence& key = {}, const QString& tip = {});
    // The view shown now: 0 is the text.
    int current_view() const;
    void show_view(int view);

    // Marks a line of the text (PreviewView::mark_line).
    void mark_line(std::optional<int> line);
    // The lines of the text shown.
    int line_count() const;
    // The height the bar above the views takes.
    int bar_height() const;

    // Replaces the text the preview shows, whole.
    void _set_preview(const QString& text);

Q_SIGNALS:
    // Another view is shown now.
    void view_shown(int view);

private:
    QWidget* build_bar();
    QWidget* build_area();
    QPushButton* add_switch(const QString& title, int page, const QString& tip);

    ExportPreview& model_;
    QWidget* bar_ = nullptr;
    QLabel* info_ = nullptr;
    QHBoxLayout* switches_ = nullptr;
    QButtonGroup* switch_group_ = nullptr;
    QStackedWidget* views_ = nullptr;
    PreviewView* text_ = nullptr;
};

}  // namespace user_export
