/*
 * Names export files, turns an export text into the bytes to store, and recognises earlier exports
 * by their content. proposed_export_name and export_file_type both take the ending from
 * export_extension, so the name and the dialog's filter agree. is_export and is_export_of rest on
 * projects_named, which looks for the project lines in a file's head.
 */
#include "core/export_file.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cstring>
#include <optional>

namespace user_export {
namespace {

#ifdef _WIN32
constexpr bool kCrLf = true;
#else
constexpr bool kCrLf = false;
#endif

// Matched byte for byte at the start of a line, blanks included; if the written exports change
// these lines, existing files are recognised only by the old text.
constexpr const char* kReportProject = "  Projekt    : ";
constexpr const char* kCsvProject = "# Projekt: ";

}  // namespace

QString export_extension(ExportFormat format) {
    return format == ExportFormat::text_report ? QStringLiteral(".txt") : QStringLiteral(".csv");
}

ExportFileType export_file_type(ExportFormat format) {
    const QString pattern = QLatin1Char('*') + export_extension(format);
    return {format == ExportFormat::text_report ? QStringLiteral("Textdateien") : QStringLiteral("CSV-Dateien"),
            pattern};
}

// Project "Haus am See", user "max", cm and RC IDs give "Haus_am_See_max_cm_rc.csv", or
// "Haus_am_See_max_rc.txt" as a text report. Passing the parts to arg together keeps a "%1" inside
// a name from being replaced in turn.
QString proposed_export_name(const QString& project, const QString& username, const ExportChoice& choice) {
    QString part = project;
    part.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString rc = choice.id_format == IdFormat::reality_capture ? QStringLiteral("_rc") : QString();
    const std::string_view unit = unit_text(choice.unit);
    // The text report's name carries no unit.
    const QString stem =
        choice.format == ExportFormat::text_report
            ? QStringLiteral("%1_%2%3").arg(part, username, rc)
            : QStringLiteral("%1_%2_%3%4").arg(part, username, QLatin1String(unit.data(), qsizetype(unit.size())), rc);
    return stem + export_extension(choice.format);
}

QString without_extension(const QString& file_name) {
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not count: ".txt" stays whole, while "a.b.txt" becomes "a.b".
    return dot > 0 ? file_name.left(dot) : file_name;
}

namespace {

// The projects the head of an export names, each in a line of its own; nothing for a
// file that is no export of this program.
QList<QByteArray> projects_named(const QString& path) {
    QFile file(path);
    QList<QByteArray> named;
    // A symbolic link is not opened, and like an unreadable file it names no project.
    if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly)) return named;
    constexpr qint64 kHeadBytes = 64 * 1024;
    for (QByteArray line : file.read(kHeadBytes).split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith(kReportProject)) {
            const QByteArray rest = line.mid(qsizetype(std::strlen(kReportProject)));
            // The last "  [" is taken, so a project name that itself contains one is kept whole.
            named << rest.left(rest.lastIndexOf("  ["));
        } else if (line.startsWith(kCsvProject)) {
            const QByteArray rest = line.mid(qsizetype(std::strlen(kCsvProject)));
            named << rest.left(rest.lastIndexOf("  [gespeichert: "));
        }
    }
    return named;
}

}  // namespace

// Compares the UTF-8 bytes of the real project name, not the form with "_" used in file names.
bool is_export_of(const QString& path, const std::string& project) {
    const QList<QByteArray> named = projects_named(path);
    return named.size() == 1 && named.front() == QByteArray::fromStdString(project);
}

bool is_export(const QString& path) { return !projects_named(path).isEmpty(); }

QByteArray export_file_bytes(QString text) {
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    // Expects bare "\n" in the text; an existing "\r\n" would become "\r\r\n".
    if (kCrLf) text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toUtf8();
}

}  // namespace user_export
