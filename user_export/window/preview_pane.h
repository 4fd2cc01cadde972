#pragma once
// The preview: the bar with "VORSCHAU" and the line that names the choice, and below it
// the area that shows the export text. The area can hold further views of the chosen
// project beside the text; with more than one, buttons in the bar switch between them.

#include <QString>
#include <QWidget>

#include "core/export_preview.h"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace user_export {

class PreviewView;

class PreviewPane : public QWidget {
    Q_OBJECT

public:
    PreviewPane(ExportPreview& model, QWidget* parent);

    // A further view, switched to by a button named `title`. The pane owns it.
    void add_view(const QString& title, QWidget* view);
    // The view shown now: 0 is the text.
    int current_view() const;
    // The height the bar above the views takes.
    int bar_height() const;

    // Replaces the text the preview shows, whole.
    void _set_preview(const QString& text);

private:
    QWidget* build_bar();
    QWidget* build_area();
    void add_switch(const QString& title, int page);

    ExportPreview& model_;
    QWidget* bar_ = nullptr;
    QLabel* info_ = nullptr;
    QHBoxLayout* switches_ = nullptr;
    QButtonGroup* switch_group_ = nullptr;
    QStackedWidget* views_ = nullptr;
    PreviewView* text_ = nullptr;
};

}  // namespace user_export
