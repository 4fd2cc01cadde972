#pragma once
// An export text as "Speichern…" puts it on disk, and the file name proposed for it.

#include <QByteArray>
#include <QString>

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

}  // namespace user_export
