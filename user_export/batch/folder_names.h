#pragma once
// New names in one folder of the mirror: the target folder (exports and project folders)
// or a photo folder. A name is free when the mirror record gives it to nobody and nothing
// of that name is in the folder, as the file system sees names (core/photo_file_names:
// same_file_key), or when what is there is exactly what the name is wanted for.

#include <QHash>
#include <QString>
#include <functional>

#include "core/mirror_record.h"
#include "core/photo_file_names.h"

namespace user_export::batch {

class FolderNames {
public:
    // `folder`: the folder on disk; `relative`: its path in the record ("" for the target
    // folder itself, "Halle_3_anna/fotos" for a photo folder).
    FolderNames(const MirrorRecord& record, QString folder, QString relative);

    struct Claimed {
        QString name;
        bool adopted = false;  // a file already there holds what is wanted: taken over
    };
    // The first of `name`, "name (2)", "name (3)", … that is free. `adoptable(path)` says
    // whether a thing of that name already in the folder, not known to the record, may be
    // taken over; without it nothing there is taken over.
    Claimed claim(const QString& name, const std::function<bool(const QString& path)>& adoptable = {});

    // The record's path of a name in this folder.
    QString relative_path(const QString& name) const;

private:
    bool free(const QString& name, const std::function<bool(const QString&)>& adoptable, bool& adopted) const;

    const MirrorRecord& record_;
    QString folder_;
    QString relative_;
    QHash<QString, QString> on_disk_;  // same_file_key -> the name as it lies in the folder
    UniqueNames claimed_;              // in this run
};

}  // namespace user_export::batch
