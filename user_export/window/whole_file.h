#pragma once
// Writing a file whole or not at all: the file it replaces stays intact until the new
// content is complete on disk.

#include <QString>
#include <string_view>

class QSaveFile;

namespace user_export {

// The reason it failed, or the empty text.
QString write_whole_file(const QString& path, std::string_view bytes);

// The first half of it, which may run on any thread: opens `file` (not yet open), writes
// `bytes` and forces them to the disk, but leaves the file it replaces in place until
// `file.commit()`. On failure the written part is discarded and the reason returned.
QString write_uncommitted(QSaveFile& file, std::string_view bytes);

}  // namespace user_export
