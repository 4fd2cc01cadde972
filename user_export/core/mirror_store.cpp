#include "core/mirror_store.h"

#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include <cerrno>

#include "core/os_error_text.h"
#include "core/whole_file.h"

namespace user_export {
namespace {

using json = nlohmann::json;

// A record far beyond any real account's (some hundred thousand photos) is no record.
constexpr qint64 kLongestRecordBytes = qint64{512} << 20;

std::optional<json> parsed(const QByteArray& bytes) {
    json value = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace

MirrorStore::MirrorStore(QString folder, bool writable) : folder_(std::move(folder)), writable_(writable) {
    journal_.setFileName(QDir(folder_).filePath(QString::fromLatin1(kMirrorJournalName)));
}

MirrorStore::Found MirrorStore::open() {
    QFile file(QDir(folder_).filePath(QString::fromLatin1(kMirrorRecordName)));
    Found found = Found::none;
    if (file.exists()) {
        std::optional<MirrorRecord> read;
        if (file.size() <= kLongestRecordBytes && file.open(QIODevice::ReadOnly)) {
            if (const auto value = parsed(file.readAll())) read = MirrorRecord::from_json(*value);
        }
        found = read ? Found::read : Found::damaged;
        if (read) record_ = std::move(*read);
    }
    if (journal_.exists()) {
        if (!read_journal()) found = Found::damaged;
        if (found == Found::none) found = Found::read;
    }
    // Rebuilt from nothing, carefully: no file that is not known as written is replaced.
    if (found == Found::damaged) record_ = MirrorRecord();
    const QDir folder(folder_);
    record_.drop_unwritten([&](const QString& relative) { return QFileInfo::exists(folder.filePath(relative)); });
    return found;
}

// Each line one change, in the order made. Only the last line may be cut off, by a run
// that ended while writing it; any other line that cannot be read spoils the journal.
bool MirrorStore::read_journal() {
    if (journal_.size() > kLongestRecordBytes || !journal_.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = journal_.readAll();
    journal_.close();
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const bool last = i == lines.size() - 1;  // no line end after it: cut off
        const auto change = parsed(lines[i]);
        if (last) break;
        if (!change || !record_.apply(*change)) return false;
    }
    return true;
}

std::optional<FileFailure> MirrorStore::open_journal() {
    if (journal_.isOpen()) return std::nullopt;
    if (!journal_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return write_failure(journal_.fileName(), german_file_error(journal_.errorString()));
    }
    return std::nullopt;
}

std::optional<FileFailure> MirrorStore::note(const json& change, bool durable) {
    record_.apply(change);
    if (!writable_) return std::nullopt;
    if (auto failure = open_journal()) return failure;
    const std::string line = change.dump() + "\n";
    if (journal_.write(line.data(), qint64(line.size())) != qint64(line.size())) {
        return write_failure(journal_.fileName(), german_file_error(journal_.errorString()));
    }
#if defined(Q_OS_UNIX)
    if (durable && ::fsync(journal_.handle()) != 0 && errno != EINVAL) {
        return write_failure(journal_.fileName(), german_os_error(errno));
    }
#endif
    return std::nullopt;
}

std::optional<FileFailure> MirrorStore::save() {
    if (!writable_) return std::nullopt;
    const QString path = QDir(folder_).filePath(QString::fromLatin1(kMirrorRecordName));
    const std::string text = record_.to_json().dump(1) + "\n";
    if (const QString reason = write_whole_file(path, text); !reason.isEmpty()) return write_failure(path, reason);
    // Replayed over the new record, the journal would only repeat it.
    journal_.close();
    if (journal_.exists() && !journal_.remove()) {
        return write_failure(journal_.fileName(), german_file_error(journal_.errorString()));
    }
    return std::nullopt;
}

}  // namespace user_export
