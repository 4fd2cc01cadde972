#pragma once
// The export files in the target folder, named through the mirror record: a name once
// given stays with its project for every later run, full or filtered; a file the user
// changed stays as it is and the new export goes beside it. Nothing is written in a dry
// run.

#include <QByteArray>
#include <QString>
#include <optional>

#include "batch/folder_names.h"
#include "batch/progress.h"
#include "core/mirror_record.h"
#include "core/mirror_store.h"
#include "core/photo_folder.h"

namespace user_export::batch {

class ExportFiles {
public:
    ExportFiles(MirrorStore& store, QString folder, Progress& progress, bool dry_run);

    // What a file in the target folder is: a project's export (which has a photo folder
    // beside it), the export of several projects, a project's site plan.
    enum class Kind { project_export, combined_export, site_plan };

    // The file's name (and an export's photo folder), given now when the key has none yet:
    // `wanted`, or the key's proposed name, or the first of their numbered forms that is
    // free. Throws TargetUnwritable when the record cannot be written.
    const MirroredExport& place(const ExportKey& key, Kind kind = Kind::project_export, const QString& wanted = {});

    // Writes the key's export (placed before); the failure, when it could not. Throws
    // TargetUnwritable when the record cannot be written.
    std::optional<FileFailure> write(const ExportKey& key, const QByteArray& bytes);

    // The key's file as written, for the progress line.
    QString file_of(const ExportKey& key) const;

private:
    MirroredExport moved_beside(const ExportKey& key, MirroredExport entry);
    void note(const nlohmann::json& change, bool durable);

    MirrorStore& store_;
    QString folder_;
    Progress& progress_;
    bool dry_run_;
    FolderNames names_;
};

}  // namespace user_export::batch
