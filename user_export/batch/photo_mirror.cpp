/*
 * Compares a file with the listing, cheapest test first, and hashes the content only when type and
 * size already fit.
 */
#include "batch/photo_mirror.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace user_export::batch {

bool holds_listed_content(const QString& path, const cloud::ListedPhoto& listed) {
    if (!listed.size || listed.md5_base64.empty()) return false;
    const QFileInfo info(path);
    // isFile() follows links, so a link to a matching file has to be ruled out separately.
    if (info.isSymLink() || !info.isFile() || std::uint64_t(info.size()) != *listed.size) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&file)) return false;
    return md5.result().toBase64() == QByteArray::fromStdString(listed.md5_base64);
}

}  // namespace user_export::batch
