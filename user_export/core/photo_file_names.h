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

// The file a name stands for on the file systems a surveyor copies to: names that differ
// only in letter case (Windows, USB sticks, network shares), by trailing dots or blanks
// (FAT, exFAT, SMB) or by the composition of their accents (macOS shares store NFD) name
// the same file. A "/"-separated path is folded segment by segment.
QString same_file_key(const QString& name);

// "name (n).ext" for n = 2, 3, …: the name's repeats, in the order they are tried.
QString numbered_name(const QString& name, int n);

// Hands out each name once per download: a repeat becomes "name (2).jpg", "name (3).jpg" …
// Names that stand for the same file (same_file_key) count as repeats.
class UniqueNames {
public:
    QString claim(const QString& name);
    // Whether a name standing for the same file has been handed out.
    bool taken(const QString& name) const { return taken_.contains(same_file_key(name)); }
    // Marks a name as handed out without asking.
    void reserve(const QString& name) { taken_.insert(same_file_key(name)); }

private:
    QSet<QString> taken_;
};

}  // namespace user_export
