#pragma once
// File names for downloaded photos: only names that stay directly inside the target
// folder, and no photo of one download overwriting another.

#include <QSet>
#include <QString>
#include <optional>
#include <string>

namespace user_export {

// The last "/"-separated segment of an object name.
QString photo_file_name(const std::string& object_name);

// False for "", ".", "..", and names holding a path separator, a drive designator
// (on Windows) or a NUL character.
bool is_safe_file_name(const QString& name);

// Hands out each name once per download: a repeat becomes "name (2).jpg", "name (3).jpg" …
// Names that differ only in letter case count as repeats.
class UniqueNames {
public:
    QString claim(const QString& name);

private:
    QSet<QString> taken_;
};

}  // namespace user_export
