#include "core/export_file.h"

namespace user_export {
namespace {

#ifdef _WIN32
constexpr bool kCrLf = true;
#else
constexpr bool kCrLf = false;
#endif

}  // namespace

QString export_extension(ExportFormat format) {
    return format == ExportFormat::text_report ? QStringLiteral(".txt") : QStringLiteral(".csv");
}

ExportFileType export_file_type(ExportFormat format) {
    const QString pattern = QLatin1Char('*') + export_extension(format);
    return {format == ExportFormat::text_report ? QStringLiteral("Textdateien") : QStringLiteral("CSV-Dateien"),
            pattern};
}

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

QByteArray export_file_bytes(QString text) {
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    if (kCrLf) text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toUtf8();
}

}  // namespace user_export
