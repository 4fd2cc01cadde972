/*
 * Holds one folder as an absolute path, with the documents folder standing in until one is
 * remembered.
 */
#include "core/start_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace user_export {

QString StartFolder::path() const {
    return last_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : last_;
}

void StartFolder::remember(const QString& folder) { last_ = QDir(folder).absolutePath(); }

}  // namespace user_export
