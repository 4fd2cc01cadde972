#include "window/whole_file.h"

#include <QSaveFile>
#include <cerrno>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace user_export {

QString write_uncommitted(QSaveFile& file, std::string_view bytes) {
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
#if defined(Q_OS_UNIX)
    // Synced here, photos written side by side reach the disk side by side; commit()
    // then finds nothing left to sync. Unlike commit(), which ignores every sync error, a
    // failing sync is reported, except EINVAL: a file system that cannot sync.
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        const QString reason = qt_error_string(errno);
        file.cancelWriting();
        return reason;
    }
#endif
    return QString();
}

QString write_whole_file(const QString& path, std::string_view bytes) {
    QSaveFile file(path);
    if (const QString failure = write_uncommitted(file, bytes); !failure.isEmpty()) return failure;
    if (!file.commit()) return file.errorString();
    return QString();
}

}  // namespace user_export
