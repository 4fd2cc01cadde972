/*
 * Tests the target folder by really making it and creating a temporary file in it, then removes
 * the folders noted as absent beforehand.
 */
#include "batch/out_folder.h"

#include <QDir>
#include <cerrno>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QStringList>

#include "core/os_error_text.h"
#include "core/whole_file.h"

namespace user_export::batch {

QString out_folder_problem(const QString& path) {
    // The folders that do not exist yet, innermost first, to remove after the check.
    QStringList made;
    // With /a present, /a/b/c notes /a/b/c, then /a/b. The parent test stops the walk at a root
    // that does not exist.
    for (QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(folder);) {
        made << folder;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) break;
        folder = parent;
    }
    if (const QString failure = make_folder(path); !failure.isEmpty()) return failure;
    QString problem;
    if (!QFileInfo(path).isDir()) {
        problem = german_os_error(ENOTDIR);
    } else {
        QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".user_export_batch_probe_XXXXXX")));
        if (!probe.open()) problem = german_file_error(probe.errorString());
    }
    // The probe's scope has closed, so its file is gone; rmdir takes empty folders only, hence
    // innermost first.
    for (const QString& folder : made) QDir().rmdir(folder);
    return problem;
}

}  // namespace user_export::batch
