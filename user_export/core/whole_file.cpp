#include "core/whole_file.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include "core/os_error_text.h"

namespace user_export {
namespace {

namespace fs = std::filesystem;

fs::path fs_path(const QString& path) {
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString reason_of(const std::error_code& ec) {
    const std::error_condition condition = ec.default_error_condition();
    if (condition.category() == std::generic_category()) return german_os_error(condition.value());
    return QString::fromLocal8Bit(ec.message());
}

// QSaveFile resolves a link at the path when it opens and would write to its target,
// outside the folder. Removed just before the opening, the commit's rename then puts the
// file in the link's place.
QString remove_link(const QString& path) {
    std::error_code ec;
    const fs::path target = fs_path(path);
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return QString();
    if (!fs::remove(target, ec) && ec) return reason_of(ec);
    return QString();
}

}  // namespace

QString write_uncommitted(QSaveFile& file, std::string_view bytes) {
    if (const QString failure = remove_link(file.fileName()); !failure.isEmpty()) return failure;
    // Unbuffered: a write that the disk takes only in part must show here. A buffered one
    // would meet it in commit(), which does not notice and puts the cut file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return german_file_error(file.errorString());
    const auto size = static_cast<qint64>(bytes.size());
    for (qint64 done = 0; done < size;) {
        const qint64 n = file.write(bytes.data() + done, size - done);
        if (n <= 0) {
            const QString reason = german_file_error(file.errorString());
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
        const QString reason = german_os_error(errno);
        file.cancelWriting();
        return reason;
    }
#endif
    return QString();
}

QString write_whole_file(const QString& path, std::string_view bytes) {
    QSaveFile file(path);
    if (const QString failure = write_uncommitted(file, bytes); !failure.isEmpty()) return failure;
    if (!file.commit()) return german_file_error(file.errorString());
    return QString();
}

bool is_symbolic_link(const QString& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(fs_path(path), ec));
}

QString make_folder(const QString& path) {
    std::error_code ec;
    fs::create_directories(fs_path(path), ec);
    return ec ? reason_of(ec) : QString();
}

}  // namespace user_export
