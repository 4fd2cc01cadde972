/*
 * Writes the text of the preview to a file the user picks. The save goes through three gates in
 * order: a chosen project, a built preview and a path from the dialog. The first two explain
 * themselves in a warning, while a cancelled dialog ends silently. After that the outcome is told
 * either in an error dialog or in the status line.
 */
#include "window/save_export.h"

#include <QDir>
#include <QFileInfo>
#include <string_view>

#include "core/export_file.h"
#include "core/whole_file.h"
#include "window/dialogs.h"
#include "window/status_bar.h"

namespace user_export {

void SaveExport::_save() {
    const std::optional<QString>& project = parts_.browser.selected();
    if (!project || project->isEmpty()) {
        parts_.dialogs.warning(parts_.owner, QStringLiteral("Kein Projekt"),
                               QStringLiteral("Bitte zuerst ein Projekt auswählen."));
        return;
    }
    if (!parts_.preview.built()) {
        parts_.dialogs.warning(parts_.owner, QStringLiteral("Keine Vorschau"),
                               QStringLiteral("Für die aktuelle Auswahl konnte keine Vorschau erstellt werden; "
                                              "es gibt nichts zu speichern."));
        return;
    }
    const ExportChoice& choice = parts_.browser.choice();
    const ExportFileType own = export_file_type(choice.format);
    // The chosen format decides the proposed name, the default extension and the first file type
    // alike.
    const auto path = parts_.dialogs.save_file(
        parts_.owner, QStringLiteral("Datei speichern"), parts_.start_folder.path(),
        proposed_export_name(*project, parts_.signed_in.username(), choice), export_extension(choice.format),
        {FileType{own.label, own.pattern}, FileType{QStringLiteral("Alle Dateien"), QStringLiteral("*.*")}});
    if (!path || path->isEmpty()) return;
    // Remembered before writing, so the folder is kept even when the write fails.
    parts_.start_folder.remember(QFileInfo(*path).absolutePath());

    const QByteArray utf8 = export_file_bytes(parts_.preview.text());
    // The view only points into `utf8`, which therefore has to live until the call returns. An
    // empty result means success.
    const QString failure = write_whole_file(*path, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!failure.isEmpty()) {
        // Both values go into one arg() call, so a "%2" within the path is not taken for a
        // placeholder.
        parts_.dialogs.error(
            parts_.owner, QStringLiteral("Fehler beim Speichern"),
            QStringLiteral("%1 konnte nicht gespeichert werden: %2").arg(QDir::toNativeSeparators(*path), failure));
        return;
    }
    parts_.status.show_text(QStringLiteral("Gespeichert: %1").arg(QFileInfo(*path).fileName()));
}

}  // namespace user_export
