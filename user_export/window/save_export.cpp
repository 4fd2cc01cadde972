// Saving the preview, exactly as shown, under a proposed name.

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "window/app.h"
#include "window/dialogs.h"
#include "window/whole_file.h"

namespace user_export {
namespace {

#ifdef _WIN32
constexpr bool kCrLf = true;
#else
constexpr bool kCrLf = false;
#endif

}  // namespace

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
    const QString rc = _id_var == QLatin1String("ID RealityCapture") ? QStringLiteral("_rc") : QString();
    QString project = *_sel_proj;
    project.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString username = _username.value_or(QString());

    const bool report = _fmt_var == QLatin1String("Human Readable");
    const QString suffix = report ? QStringLiteral(".txt") : QStringLiteral(".csv");
    const FileType own = report ? FileType{QStringLiteral("Textdateien"), QStringLiteral("*.txt")}
                                : FileType{QStringLiteral("CSV-Dateien"), QStringLiteral("*.csv")};
    const QString proposed = report ? QStringLiteral("%1_%2%3.txt").arg(project, username, rc)
                                    : QStringLiteral("%1_%2_%3%4.csv").arg(project, username, _unit_var, rc);

    const auto path = _dialogs->save_file(this, QStringLiteral("Datei speichern"), proposed, suffix,
                                          {own, FileType{QStringLiteral("Alle Dateien"), QStringLiteral("*.*")}});
    if (!path || path->isEmpty()) return;

    QString text = _preview_text;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    if (kCrLf) text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));

    const QByteArray utf8 = text.toUtf8();
    const QString failure = write_whole_file(*path, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!failure.isEmpty()) {
        _dialogs->error(this, QStringLiteral("Fehler beim Speichern"),
                        QStringLiteral("%1 konnte nicht gespeichert werden: %2")
                            .arg(QDir::toNativeSeparators(*path), failure));
        return;
    }
    _status->setText(QStringLiteral("Gespeichert: %1").arg(QFileInfo(*path).fileName()));
}

}  // namespace user_export
