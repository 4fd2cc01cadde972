#pragma once
// How a file the mirror wrote looks now: as written, gone, or changed by the user. The
// size and modification time decide at first; only when they differ is the file read
// and hashed, so that a nightly run does not read every photo on disk.

#include <QString>
#include <string>

#include "core/mirror_record.h"

namespace user_export {

enum class FileState {
    missing,  // no file there (or no regular file)
    written,  // as the record has it, or holding content the mirror wrote or would write
    changed,  // other content: the user's, which is never written over
};

struct FileLook {
    FileState state = FileState::missing;
    std::string md5;  // what a written file holds, when known
};

// `path`: the file; `entry`: what the record says of it; `current_md5`: the MD5 of the
// content the mirror is about to write there (empty when not known), which the file may
// hold already when a run ended between writing it and noting it.
FileLook mirror_file_state(const QString& path, const MirroredFile& entry, const std::string& current_md5 = {});

// The base64 MD5 of a file's bytes; empty when it cannot be read. A link is not followed.
std::string file_md5(const QString& path);

// The modification time of a file in ms since the epoch, 0 when there is none.
std::int64_t modified_ms(const QString& path);

}  // namespace user_export
