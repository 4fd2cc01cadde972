#pragma once
// A target folder's mirror record on disk: ".kontrollziele-spiegel.json", replaced whole
// when a run ends, and ".kontrollziele-spiegel.journal" beside it, to which a run appends
// each change as it makes it. A run killed at any moment thus leaves a record that agrees
// with the files: a write is noted as begun (synced) before its file is touched, and as
// done once the file is in place.

#include <QFile>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/mirror_record.h"
#include "core/photo_folder.h"

namespace user_export {

inline constexpr const char* kMirrorRecordName = ".kontrollziele-spiegel.json";
inline constexpr const char* kMirrorJournalName = ".kontrollziele-spiegel.journal";

class MirrorStore {
public:
    enum class Found { none, read, damaged };

    // `writable` false: a dry run, which never writes, the record included.
    MirrorStore(QString folder, bool writable);

    // Reads the record and the journal of an earlier run. Damaged: what could not be read
    // is taken as not there; nothing of it is written over until save().
    Found open();
    const MirrorRecord& record() const { return record_; }
    const QString& folder() const { return folder_; }

    // Applies the change and appends it to the journal; `durable`: on the disk before this
    // returns (a write about to begin).
    std::optional<FileFailure> note(const nlohmann::json& change, bool durable);
    // The whole record replaces the old one; then the journal goes.
    std::optional<FileFailure> save();

private:
    bool read_journal();
    std::optional<FileFailure> open_journal();

    QString folder_;
    bool writable_;
    MirrorRecord record_;
    QFile journal_;
};

}  // namespace user_export
