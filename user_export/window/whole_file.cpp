#include "window/whole_file.h"

#include <QSaveFile>

namespace user_export {

QString write_whole_file(const QString& path, std::string_view bytes) {
    QSaveFile file(path);
    // Unbuffered: a write that the disk takes only in part must show here. A buffered one
    // would meet it in commit(), which does not notice and puts the cut file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    const auto size = static_cast<qint64>(bytes.size());
    for (qint64 done = 0; done < size;) {
        const qint64 n = file.write(bytes.data() + done, size - done);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        done += n;
    }
    if (!file.commit()) return file.errorString();
    return QString();
}

}  // namespace user_export
