// Saving the preview, exactly as shown, under a proposed name.

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include "core/export_file.h"
#include "core/whole_file.h"
#include "window/app.h"
#include "window/dialogs.h"

namespace user_export {

QString App::_start_folder() const {
    // Not the program's working folder, which is wherever it was started from.
    return _last_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : _last_folder;
}

void App::_save() {
    if (!_sel_proj || _sel_proj->isEmpty()) {
        _dialogs->warning(this, QStringLiteral("Kein Projekt"), QStringLiteral("Bitte zuerst ein Projekt auswählen."));
        return;
    }
    if (!_preview_built) {
        _dialogs->warning(this, QStringLiteral("Keine Vorschau"),
                          QStringLiteral("Für die aktuelle Auswahl konnte keine Vorschau erstellt werden; "
                                         "es gibt nichts zu speichern."));
        return;
    }
    const ExportChoice choice = _export_choice();
    const bool report = choice.format == ExportFormat::text_report;
    const QString suffix = report ? QStringLiteral(".txt") : QStringLiteral(".csv");
    const FileType own = report ? FileType{QStringLiteral("Textdateien"), QStringLiteral("*.txt")}
                                : FileType{QStringLiteral("CSV-Dateien"), QStringLiteral("*.csv")};
    const QString proposed = proposed_export_name(*_sel_proj, _username.value_or(QString()), choice);

    const auto path = _dialogs->save_file(this, QStringLiteral("Datei speichern"), _start_folder(), proposed, suffix,
                                          {own, FileType{QStringLiteral("Alle Dateien"), QStringLiteral("*.*")}});
    if (!path || path->isEmpty()) return;
    _last_folder = QFileInfo(*path).absolutePath();

    const QByteArray utf8 = export_file_bytes(_preview_text);
    const QString failure = write_whole_file(*path, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!failure.isEmpty()) {
        _dialogs->error(
            this, QStringLiteral("Fehler beim Speichern"),
            QStringLiteral("%1 konnte nicht gespeichert werden: %2").arg(QDir::toNativeSeparators(*path), failure));
        return;
    }
    _status->setText(QStringLiteral("Gespeichert: %1").arg(QFileInfo(*path).fileName()));
}

}  // namespace user_export
