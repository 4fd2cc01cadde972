#pragma once
// The control bar above the preview: format, unit and ID format, "Speichern…" and
// "📷 Fotos…". The drop-downs set the export choice of a ProjectBrowserModel.

#include <QFrame>

#include "core/project_browser_model.h"

namespace user_export {

class ChoiceBox;
class ControlRow;

class ControlBar : public QFrame {
    Q_OBJECT

public:
    // The ID-format drop-down is offered only with `rc_ids_offered` (a mapping with an
    // entry); otherwise it stays at "ID Standard".
    ControlBar(ProjectBrowserModel& model, bool rc_ids_offered, QWidget* parent);

Q_SIGNALS:
    // The user picked a choice in a drop-down, also the one it showed.
    void choice_picked();
    // "Speichern…" or Ctrl+S.
    void save_requested();
    // "📷 Fotos…" or Ctrl+Shift+F.
    void photos_requested();

private:
    template <class Value>
    ChoiceBox* add_drop_down(const QString& label, const char* name, Value ExportChoice::*field, int chars);

    ProjectBrowserModel& model_;
    ControlRow* row_ = nullptr;
};

}  // namespace user_export
