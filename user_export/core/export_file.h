#pragma once
// An export text as "Speichern…" puts it on disk, and the file name proposed for it.

#include <QByteArray>
#include <QString>
#include <string>

#include "core/export_choice.h"

namespace user_export {

// ".txt" for the text report, ".csv" for CSV.
QString export_extension(ExportFormat format);

// The save dialog's file type of the format: "Textdateien" with "*.txt", "CSV-Dateien"
// with "*.csv".
struct ExportFileType {
    QString label;
    QString pattern;
};
ExportFileType export_file_type(ExportFormat format);

// "{project}_{username}{rc}.txt" for the text report, "{project}_{username}_{unit}{rc}.csv"
// for CSV, with every blank of the project name as "_" and "_rc" for RC IDs.
QString proposed_export_name(const QString& project, const QString& username, const ExportChoice& choice);

// The text without line breaks at its end, with the platform's line ends, as UTF-8
// without a byte-order mark.
QByteArray export_file_bytes(QString text);

// The file name without its extension, as the photo folder beside an export is named.
QString without_extension(const QString& file_name);

// Whether the file at `path` is an export of exactly this one project, as the program
// writes them (its head names the project, and no other): read from its first kilobytes.
bool is_export_of(const QString& path, const std::string& project);
// Whether it is an export of this program at all (of any projects).
bool is_export(const QString& path);

}  // namespace user_export
