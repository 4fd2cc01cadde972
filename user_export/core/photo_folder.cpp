/*
 * Makes a photo folder and puts files into it, each written beside its target first and then
 * committed over it, with a failure turned into a German line. The writes do not call make(), so
 * the caller runs it before them.
 */
#include "core/photo_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "core/os_error_text.h"
#include "core/whole_file.h"

namespace user_export {

bool fails_every_later_write(const QString& reason) {
    for (const int error_number : {ENOSPC,
#ifdef EDQUOT
                                   EDQUOT,
#endif
#ifdef ESTALE
                                   ESTALE,
#endif
                                   EROFS, EIO}) {
        // Only the German text is at hand here, not the errno, so texts are compared: "Kein
        // Speicherplatz mehr" is the text for ENOSPC and matches, "Zugriff verweigert" matches
        // none of these.
        if (reason == german_os_error(error_number)) return true;
    }
    return false;
}

FileFailure write_failure(const QString& path, const QString& reason) {
    return FileFailure{
        QStringLiteral("%1 konnte nicht geschrieben werden: %2").arg(QDir::toNativeSeparators(path), reason), reason,
        fails_every_later_write(reason)};
}

PhotoFolder::PhotoFolder(QString path, int own_levels)
    : path_(QDir::toNativeSeparators(std::move(path))), own_levels_(own_levels) {}

QString PhotoFolder::file_path(const QString& name) const {
    return QDir::toNativeSeparators(QDir(path_).filePath(name));
}

std::optional<FileFailure> PhotoFolder::refused_link() const {
    QString folder = path_;
    // With own_levels_ 2, "/a/b/fotos" and then "/a/b" are tested; "/a" is not, and may be a link.
    for (int level = 0; level < own_levels_; ++level) {
        if (is_symbolic_link(folder)) {
            return FileFailure{
                QStringLiteral("Ordner %1 ist eine symbolische Verknüpfung; dorthin wird nichts geschrieben.")
                    .arg(QDir::toNativeSeparators(folder)),
                QString(), false};
        }
        folder = QFileInfo(folder).path();
    }
    return std::nullopt;
}

std::optional<FileFailure> PhotoFolder::make() const {
    if (auto link = refused_link()) return link;
    if (const QString reason = make_folder(path_); !reason.isEmpty()) {
        return FileFailure{QStringLiteral("Ordner %1 konnte nicht angelegt werden: %2").arg(path_, reason), reason,
                           fails_every_later_write(reason)};
    }
    // A link that appeared meanwhile is refused as before.
    return refused_link();
}

std::optional<FileFailure> PhotoFolder::write_uncommitted(QSaveFile& file, std::string_view bytes) const {
    // Qualified, because the plain name would find this member instead of the free function.
    const QString reason = user_export::write_uncommitted(file, bytes);
    if (reason.isEmpty()) return std::nullopt;
    return write_failure(file.fileName(), reason);
}

std::optional<FileFailure> PhotoFolder::commit(QSaveFile& file) const {
    if (file.commit()) return std::nullopt;
    return write_failure(file.fileName(), german_file_error(file.errorString()));
}

std::optional<FileFailure> PhotoFolder::write(const QString& name, std::string_view bytes) const {
    QSaveFile file(file_path(name));
    // Without a commit, QSaveFile discards its temporary file when destroyed, so a file already
    // under this name stays as it was.
    if (auto failure = write_uncommitted(file, bytes)) return failure;
    return commit(file);
}

}  // namespace user_export
