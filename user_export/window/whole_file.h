#pragma once
// Writing a file whole or not at all: the file it replaces stays intact until the new
// content is complete on disk. Reasons for a failure are given in German.

#include <QString>
#include <string_view>

class QSaveFile;

namespace user_export {

// What writing to a path does when a symbolic link lies there.
enum class LinkAtTarget {
    Follow,   // writes to the file it points to (the user chose that path)
    Replace,  // replaces the link by the new file; nothing is written through it
};

// The reason it failed, or the empty text.
QString write_whole_file(const QString& path, std::string_view bytes, LinkAtTarget link = LinkAtTarget::Follow);

// The first half of it, which may run on any thread: opens `file` (not yet open), writes
// `bytes` and forces them to the disk, but leaves the file it replaces in place until
// `file.commit()`. On failure the written part is discarded and the reason returned.
QString write_uncommitted(QSaveFile& file, std::string_view bytes, LinkAtTarget link = LinkAtTarget::Follow);

// Creates the folder with any missing parents; one that exists already is fine. The
// reason it failed, or the empty text.
QString make_folder(const QString& path);

}  // namespace user_export
