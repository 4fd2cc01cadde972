/*
 * Picks names for new files from a snapshot of the folder taken at construction. claim() tries
 * numbered candidates until free() accepts one, which checks this run's claims and the mirror
 * record before the snapshot. Names handed out later are not in the snapshot, so claimed_ has to
 * stand in for them.
 */
#include "batch/folder_names.h"

#include <QDir>

namespace user_export::batch {

FolderNames::FolderNames(const MirrorRecord& record, QString folder, QString relative)
    : record_(record), folder_(std::move(folder)), relative_(std::move(relative)) {
    // Listed once: a folder of thousands of photos is not asked name by name.
    const QStringList names = QDir(folder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                      QDir::System);
    for (const QString& name : names) on_disk_.insert(same_file_key(name), name);
}

QString FolderNames::relative_path(const QString& name) const {
    return relative_.isEmpty() ? name : relative_ + QLatin1Char('/') + name;
}

bool FolderNames::free(const QString& name, const std::function<bool(const QString&)>& adoptable, bool& adopted) const {
    adopted = false;
    if (claimed_.taken(name) || record_.is_given(relative_path(name))) return false;
    // The key can match a differently spelt entry: where "A.jpg" and "a.jpg" share one, a wanted
    // "a.jpg" is refused and number 2 is tried.
    const auto there = on_disk_.constFind(same_file_key(name));
    if (there == on_disk_.constEnd()) return true;
    // Only what lies there under exactly this name can be what is wanted.
    adopted = adoptable && *there == name && adoptable(QDir(folder_).filePath(name));
    return adopted;
}

FolderNames::Claimed FolderNames::claim(const QString& name, const std::function<bool(const QString&)>& adoptable) {
    Claimed claimed;
    QString candidate = name;
    // free() resets the flag on entry, so it ends up describing the accepted candidate.
    for (int n = 2; !free(candidate, adoptable, claimed.adopted); ++n) candidate = numbered_name(name, n);
    claimed_.reserve(candidate);
    claimed.name = candidate;
    return claimed;
}

}  // namespace user_export::batch
