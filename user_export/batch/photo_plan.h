#pragma once
// What the mirror does with each listed photo of a project, decided from the mirror
// record, the file on disk and the object's metadata, before anything is fetched.

#include <QString>
#include <string>

#include "batch/folder_names.h"
#include "cloud/photo_storage.h"
#include "core/mirror_record.h"
#include "core/photo_folder.h"

namespace user_export::batch {

enum class PhotoAction {
    keep,           // unchanged in storage and on disk
    adopt,          // a file there holds the object already: noted, not fetched
    fetch_new,      // not mirrored yet
    fetch_changed,  // changed in storage: the mirror's own file is replaced
    fetch_missing,  // its file is gone from disk: fetched again into it
    fetch_beside,   // the user changed the file: it stays, the object goes beside it
};

struct PlannedPhoto {
    std::string object;
    QString file;  // in the photo folder
    PhotoAction action = PhotoAction::keep;
    cloud::ObjectMetadata metadata;
    QString kept_file;  // fetch_beside: the user's file, which stays as it is
    bool fetches() const { return action != PhotoAction::keep && action != PhotoAction::adopt; }
};

class PhotoPlanner {
public:
    // `relative`: the photo folder's path in the record.
    PhotoPlanner(const MirrorRecord& record, const PhotoFolder& folder, QString relative);

    // Called in listing order: names are handed out in that order.
    PlannedPhoto plan(const std::string& object, const QString& file_name, const cloud::ObjectMetadata& metadata);

    PhotoKey key(const std::string& object) const { return PhotoKey{relative_, object}; }

private:
    PlannedPhoto plan_recorded(const MirroredPhoto& entry, PlannedPhoto planned);
    PlannedPhoto plan_unrecorded(PlannedPhoto planned);

    const MirrorRecord& record_;
    const PhotoFolder& folder_;
    QString relative_;
    FolderNames names_;
};

}  // namespace user_export::batch
