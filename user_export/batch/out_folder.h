#pragma once
// The target folder, checked before signing in: that it can be made and written.

#include <QString>

namespace user_export::batch {

// The reason, in German, why `path` cannot be made or cannot take a file; empty when it
// can. Leaves nothing behind: folders it made for the check and its test file are removed
// again, so that a run that stops later has written nothing.
QString out_folder_problem(const QString& path);

}  // namespace user_export::batch
