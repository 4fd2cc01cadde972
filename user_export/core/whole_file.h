#pragma once
// Writing a file whole or not at all: the file it replaces stays intact until the new
// content is complete on disk. Reasons for a failure are given in German.

#include <QString>
#include <string_view>

class QSaveFile;

namespace user_export {

// A symbolic link at the path is replaced by the new file: nothing is ever written
// through a link, to wherever it points.

// The reason it failed, or the empty text.
QString write_whole_file(const QString& path, std::string_view bytes);

// The first half of it, which may run on any thread: opens `file` (not yet open), writes
// `bytes` and forces them to the disk, but leaves the file it replaces in place until
// `file.commit()`. On failure the written part is discarded and the reason returned.
QString write_uncommitted(QSaveFile& file, std::string_view bytes);

// Whether the path itself (not what it points to) is a symbolic link. A folder that is
// one is not written into: its files would land wherever it points.
bool is_symbolic_link(const QString& path);

// Creates the folder with any missing parents; one that exists already is fine. The
// reason it failed, or the empty text.
QString make_folder(const QString& path);

}  // namespace user_export
