/*
 * Decides whether a path still holds the mirror's content, going from cheap tests to the dear one:
 * link, existence, file type, recorded size and time, and last the hash from file_md5. Hashes are
 * compared as base64 text, and an empty one means unknown and matches nothing.
 */
#include "core/mirror_file_state.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace user_export {

std::string file_md5(const QString& path) {
    if (QFileInfo(path).isSymLink()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&file)) return {};
    return md5.result().toBase64().toStdString();
}

std::int64_t modified_ms(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

FileLook mirror_file_state(const QString& path, const MirroredFile& entry, const std::string& current_md5) {
    const QFileInfo info(path);
    // A link put there is the user's doing: it is neither followed nor replaced.
    if (info.isSymLink()) return {FileState::changed, {}};
    if (!info.exists()) return {FileState::missing, {}};
    // A folder in the file's place counts as changed, not as missing.
    if (!info.isFile()) return {FileState::changed, {}};
    if (entry.written && !entry.md5.empty() && std::uint64_t(info.size()) == entry.size &&
        info.lastModified().toMSecsSinceEpoch() == entry.modified_ms) {
        return {FileState::written, entry.md5};
    }
    std::string md5 = file_md5(path);
    // holds also accepts the hashes of begun writes. A file that cannot be read has an empty hash
    // and so ends as changed.
    if (entry.holds(md5) || (!md5.empty() && md5 == current_md5)) return {FileState::written, std::move(md5)};
    return {FileState::changed, std::move(md5)};
}

}  // namespace user_export
