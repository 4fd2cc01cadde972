/*
 * Decides per photo whether to fetch it and under which file name, without changing the record or
 * the disk. plan() looks the object up in the record: a known one is judged by the state of its
 * recorded file, an unknown one by what lies under the wanted name. New names come from one
 * FolderNames, whose claims last as long as the planner, so two photos planned by it cannot get
 * the same new name.
 */
#include "batch/photo_plan.h"

#include <QFileInfo>

#include "core/mirror_file_state.h"

namespace user_export::batch {
namespace {

// Whether content holding `md5` is the object as the metadata states it: by its MD5, or
// by its generation where the service sent no MD5.
bool is_current(const std::string& md5, const MirroredPhoto& entry, const cloud::ObjectMetadata& metadata) {
    // Without an MD5, an equal generation says nothing about the disk, so the content must also
    // match the record. With neither stated the answer is false, and the photo is fetched again.
    if (!metadata.md5_base64.empty()) return md5 == metadata.md5_base64;
    return !metadata.generation.empty() && md5 == entry.md5 && entry.generation == metadata.generation;
}

QString last_segment(const QString& path) { return path.section(QLatin1Char('/'), -1); }

}  // namespace

// relative_ is declared before names_, so it is copied before the argument is moved away.
PhotoPlanner::PhotoPlanner(const MirrorRecord& record, const PhotoFolder& folder, QString relative)
    : record_(record), folder_(folder), relative_(relative), names_(record, folder.path(), std::move(relative)) {}

PlannedPhoto PhotoPlanner::plan(const std::string& object, const QString& file_name,
                                const cloud::ObjectMetadata& metadata) {
    PlannedPhoto planned{object, file_name, PhotoAction::fetch_new, metadata, {}};
    if (const MirroredPhoto* entry = record_.find(key(object))) return plan_recorded(*entry, std::move(planned));
    return plan_unrecorded(std::move(planned));
}

PlannedPhoto PhotoPlanner::plan_recorded(const MirroredPhoto& entry, PlannedPhoto planned) {
    const QString wanted = planned.file;
    // The recorded name wins over the wanted one, so a photo stays in its file when the listing
    // suggests another name.
    planned.file = last_segment(entry.file);
    const FileLook look = mirror_file_state(folder_.file_path(planned.file), entry, planned.metadata.md5_base64);
    switch (look.state) {
        case FileState::missing: planned.action = PhotoAction::fetch_missing; break;
        case FileState::written:
            if (!is_current(look.md5, entry, planned.metadata)) {
                planned.action = PhotoAction::fetch_changed;
            } else {
                // Content that is current but differs from the recorded MD5 is adopted, not kept.
                planned.action = look.md5 == entry.md5 ? PhotoAction::keep : PhotoAction::adopt;
            }
            break;
        case FileState::changed:
            planned.kept_file = planned.file;
            // Claimed without `adoptable`, so an existing file cannot be chosen as the target.
            planned.file = names_.claim(wanted).name;
            planned.action = PhotoAction::fetch_beside;
            break;
    }
    return planned;
}

PlannedPhoto PhotoPlanner::plan_unrecorded(PlannedPhoto planned) {
    const cloud::ObjectMetadata& m = planned.metadata;
    // Without a record of it, a file there is taken over only when it holds the object.
    const auto holds_object = [&m](const QString& path) {
        const QFileInfo info(path);
        // The file is hashed last, once the cheaper tests have passed.
        return !m.md5_base64.empty() && m.size && info.isFile() && !info.isSymLink() &&
               std::uint64_t(info.size()) == *m.size && file_md5(path) == m.md5_base64;
    };
    const FolderNames::Claimed claimed = names_.claim(planned.file, holds_object);
    planned.file = claimed.name;
    planned.action = claimed.adopted ? PhotoAction::adopt : PhotoAction::fetch_new;
    return planned;
}

}  // namespace user_export::batch
