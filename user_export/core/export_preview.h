#pragma once
// The preview: the export of the chosen project under the chosen format, unit and ID
// format, exactly as "Speichern…" writes it, and the line above it that names the choice.

#include <QObject>
#include <QString>
#include <optional>

#include "core/project_browser_model.h"
#include "shared/rc_mapping.h"

namespace user_export {

class ExportPreview : public QObject {
    Q_OBJECT

public:
    explicit ExportPreview(QObject* parent = nullptr);

    // Builds the export of the browser's chosen project anew, for the user name as typed
    // at sign-in. Without a chosen project it reads "(kein Projekt ausgewählt)" and the
    // line above stays. An export that fails leaves no data and no line, so that the text
    // of another choice is never saved under this one's name; its message is returned.
    std::optional<QString> refresh(const ProjectBrowserModel& browser, const QString& username,
                                   const shared::RcMapping& rc_mapping);
    // No data and no line: signed out.
    void clear();

    // What the preview shows.
    const QString& text() const { return text_; }
    // "TXT  ·  Einheit: m  ·  ID: Std", or empty.
    const QString& info() const { return info_; }
    // Whether text() is the export of the chosen project under the present choice.
    bool built() const { return built_; }
    // The message of the chosen project's export that failed (as refresh returned it), or
    // empty: for the other views of the project, which show it too.
    const QString& failure() const { return failure_; }

Q_SIGNALS:
    void changed();

private:
    void show(const QString& text, const QString& info, bool built, const QString& failure = {});

    QString text_;
    QString info_;
    bool built_ = false;
    QString failure_;
};

}  // namespace user_export
