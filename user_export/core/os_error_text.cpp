#include "core/os_error_text.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

namespace user_export {
namespace {

struct Reason {
    int error_number;
    const char* text;
};

// The reasons a surveyor meets when saving to a disk, a USB stick or a network share.
constexpr Reason kReasons[] = {
    {ENOENT, "Datei oder Ordner nicht gefunden"},
    {EACCES, "Zugriff verweigert"},
    {EPERM, "Zugriff verweigert"},
    {ENOSPC, "Kein Speicherplatz mehr"},
#ifdef EDQUOT
    {EDQUOT, "Speicherkontingent erschöpft"},
#endif
    {EROFS, "Datenträger ist schreibgeschützt"},
    {EEXIST, "Datei oder Ordner existiert bereits"},
    {ENOTDIR, "Ein Teil des Pfades ist kein Ordner"},
    {EISDIR, "An dieser Stelle liegt ein Ordner"},
    {EFBIG, "Datei zu groß"},
    {ENAMETOOLONG, "Name zu lang"},
    {EINVAL, "Ungültiger Name oder ungültiger Vorgang"},
    {EMFILE, "Zu viele geöffnete Dateien"},
    {ENFILE, "Zu viele geöffnete Dateien"},
    {EIO, "Ein-/Ausgabefehler des Datenträgers"},
    {EBUSY, "Datei oder Gerät wird gerade benutzt"},
    {ETXTBSY, "Datei wird gerade benutzt"},
    {ELOOP, "Zu viele symbolische Verknüpfungen"},
    {ENOMEM, "Nicht genug Arbeitsspeicher"},
    {ENODEV, "Gerät nicht vorhanden"},
    {ENXIO, "Gerät nicht vorhanden"},
    {EXDEV, "Verschieben zwischen Datenträgern nicht möglich"},
    {ENOTEMPTY, "Ordner ist nicht leer"},
#ifdef ESTALE
    {ESTALE, "Verbindung zur Netzwerkfreigabe veraltet"},
#endif
    {ETIMEDOUT, "Zeitüberschreitung"},
    {EAGAIN, "Vorübergehend nicht verfügbar"},
};

// What QSaveFile says in its own words.
struct SaveFileReason {
    const char* english;
    const char* text;
};
constexpr SaveFileReason kSaveFileReasons[] = {
    {"Filename refers to a directory", "An dieser Stelle liegt ein Ordner"},
    {"Partial write. Partition full?", "Kein Speicherplatz mehr"},
    {"Writing canceled by application", "Schreiben abgebrochen"},
};

}  // namespace

QString german_os_error(int error_number) {
    for (const Reason& r : kReasons) {
        if (r.error_number == error_number) return QString::fromUtf8(r.text);
    }
    return qt_error_string(error_number);
}

QString german_file_error(const QString& reason) {
    const QString trimmed = reason.trimmed();
    // Qt words these itself and leaves the others to the C library; both follow the
    // user's locale, so they are compared as Qt would word them now.
    for (const Reason& r : kReasons) {
        if (qt_error_string(r.error_number) == trimmed) return QString::fromUtf8(r.text);
    }
    for (const SaveFileReason& r : kSaveFileReasons) {
        if (QCoreApplication::translate("QSaveFile", r.english) == trimmed) return QString::fromUtf8(r.text);
    }
    // "Existing file {path} is not writable"
    const QString not_writable = QCoreApplication::translate("QSaveFile", "Existing file %1 is not writable");
    const qsizetype at = not_writable.indexOf(QLatin1String("%1"));
    if (at >= 0 && trimmed.startsWith(not_writable.left(at)) && trimmed.endsWith(not_writable.mid(at + 2))) {
        return QStringLiteral("Zugriff verweigert");
    }
    return reason;
}

}  // namespace user_export
