#pragma once
// Writing a file whole or not at all: the file it replaces stays intact until the new
// content is complete on disk.

#include <QString>
#include <string_view>

namespace user_export {

// The reason it failed, or the empty text.
QString write_whole_file(const QString& path, std::string_view bytes);

}  // namespace user_export
