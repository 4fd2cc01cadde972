#pragma once
// The one writer of photo folders ("…/fotos"), for the window's download and the batch's
// mirror: only names that stay inside the folder, nothing written through a symbolic
// link, each file put in place whole, and failures in German naming the file and the
// system's reason.

#include <QString>
#include <optional>
#include <string_view>

class QSaveFile;

namespace user_export {

struct FileFailure {
    QString message;  // the whole German line: what failed, where, and why
    QString reason;   // the system's reason alone
    // The device takes no more files at all (full, read-only, a used-up quota, a share
    // that dropped out): every later write would fail the same way.
    bool whole_device = false;
};

// Whether a German reason from core/whole_file means the whole device.
bool fails_every_later_write(const QString& reason);

// The failure of writing `path` for `reason`: "{path} konnte nicht geschrieben werden: {reason}".
FileFailure write_failure(const QString& path, const QString& reason);

class PhotoFolder {
public:
    // `own_levels`: how many folders, from the photo folder up, the program made and so
    // must not be links (1: the photo folder; 2: its parent too).
    explicit PhotoFolder(QString path, int own_levels = 1);

    const QString& path() const { return path_; }  // with the platform's separators
    QString file_path(const QString& name) const;

    // A folder of ours that is a symbolic link would carry the photos wherever it points.
    std::optional<FileFailure> refused_link() const;
    // Makes the folder with any missing parents; one that is there already is fine.
    std::optional<FileFailure> make() const;

    // Putting a file in place in two halves: the first on any thread (the bytes written
    // and synced beside the file), the second in order (the file replaced whole).
    std::optional<FileFailure> write_uncommitted(QSaveFile& file, std::string_view bytes) const;
    std::optional<FileFailure> commit(QSaveFile& file) const;
    // Both halves at once.
    std::optional<FileFailure> write(const QString& name, std::string_view bytes) const;

private:
    QString path_;
    int own_levels_;
};

}  // namespace user_export
