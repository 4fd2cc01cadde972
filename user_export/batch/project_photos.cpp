#include "batch/project_photos.h"

#include <QDir>
#include <QFileInfo>
#include <set>
#include <stdexcept>

#include "batch/photo_metadata.h"
#include "batch/photo_rounds.h"
#include "core/outside_text.h"
#include "batch/target_failure.h"
#include "cloud/content_md5.h"
#include "cloud/firebase_request.h"
#include "cloud/photo_fetch.h"
#include "core/failure_text.h"
#include "core/mirror_file_state.h"
#include "core/photo_file_names.h"

namespace user_export::batch {
namespace {

QString in_folder(const QString& relative, const QString& name) { return relative + QLatin1Char('/') + name; }

}  // namespace

QString ProjectPhotos::what(const QString& file_name) const {
    return QStringLiteral("Foto %1 von %2").arg(plain_text(file_name), quoted_name(project_));
}

void ProjectPhotos::photo_failed(const PlannedPhoto& photo, const std::exception_ptr& error) {
    ++counts_.failed;
    fail_(QStringLiteral("%1: %2").arg(what(photo.file), failure_line(exception_text(error))));
}

PhotoCounts ProjectPhotos::mirror(const std::string& project, const PhotoFolder& folder, const QString& relative) {
    project_ = project;
    counts_ = PhotoCounts{};
    streak_ = FailureStreak{};
    if (const auto link = folder.refused_link()) {
        ++counts_.failed;
        fail_(
            QStringLiteral("Fotos von %1: %2").arg(quoted_name(project), plain_text(link->message, kMaxFailureChars)));
        return counts_;
    }
    const auto listed = list(project);
    if (!listed) return counts_;
    const std::vector<PlannedPhoto> planned = plan(*listed, folder, relative);
    count_deleted(*listed, folder, relative);
    c_.progress.photos_started(planned.size());
    if (c_.dry_run) {
        tell_dry_run(planned, folder);
    } else {
        note_kept(planned, folder, relative);
        fetch(planned, folder, relative);
    }
    c_.progress.photos_finished(counts_, c_.dry_run);
    return counts_;
}

std::optional<std::vector<ProjectPhotos::Listed>> ProjectPhotos::list(const std::string& project) {
    cloud::PhotoListing listing;
    try {
        listing = c_.retries.run(QStringLiteral("Fotoliste von %1").arg(quoted_name(project)), [&] {
            return cloud::list_scan_photos(c_.session, project, cloud::PhotoListingUse::download,
                                           cloud::kRequestTimeoutSeconds);
        });
    } catch (const std::exception& e) {
        // Once a renewal was refused this comes at once, without a request, for every
        // later project: each of them is named, their export files are still written.
        fail_(QStringLiteral("Fotos von %1: %2")
                  .arg(quoted_name(project), plain_text(status_failure(e), kMaxFailureChars)));
        return std::nullopt;
    }
    // Items without a name are named once, with their number, not once each.
    complete_listing_ = listing.unnamed() == 0;
    if (!complete_listing_) {
        counts_.failed += listing.unnamed();
        fail_(QStringLiteral("Fotos von %1: %2")
                  .arg(quoted_name(project),
                       failure_line(plain_text(QString::fromStdString(listing.unnamed_text()), kMaxFailureChars))));
    }
    std::vector<Listed> listed;
    for (cloud::ListedPhoto& item : listing.items) {
        if (item.problem != cloud::NameProblem::none) continue;
        const QString file_name = photo_file_name(item.name);
        if (!is_safe_file_name(file_name)) {
            c_.progress.line(QStringLiteral("  übersprungen (kein Dateiname im Ordner): %1")
                                 .arg(plain_text(QString::fromStdString(item.name), kMaxNoteChars)));
            continue;
        }
        listed.push_back({std::move(item.name), file_name});
    }
    if (listing.items.empty()) c_.progress.line(QStringLiteral("  Keine Fotos vorhanden."));
    return listed;
}

std::vector<PlannedPhoto> ProjectPhotos::plan(const std::vector<Listed>& listed, const PhotoFolder& folder,
                                              const QString& relative) {
    std::vector<std::string> names;
    for (const Listed& item : listed) names.push_back(item.object);
    const ListedMetadata found = fetch_listed_metadata(c_.session, names, c_.pace, c_.retries, streak_,
                                                       [&](std::size_t i) { return what(listed[i].file_name); });
    PhotoPlanner planner(c_.store.record(), folder, relative);
    std::vector<PlannedPhoto> planned;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (found.metadata[i]) {
            planned.push_back(planner.plan(listed[i].object, listed[i].file_name, *found.metadata[i]));
        } else if (found.errors[i] && !ends_the_session(found.errors[i]) &&
                   !is_passing_renewal_failure(found.errors[i])) {
            PlannedPhoto unplanned;
            unplanned.object = listed[i].object;
            unplanned.file = listed[i].file_name;
            photo_failed(unplanned, found.errors[i]);
        } else {
            // Not asked, or left for another try the session or the service did not allow:
            // counted, named once for the project below.
            ++counts_.failed;
        }
    }
    if (found.session_failure) {
        fail_(
            QStringLiteral("Fotos von %1: %2").arg(quoted_name(project_), error_text_of_status(found.session_failure)));
    } else if (found.streak_ended) {
        tell_streak_ended();
    }
    stopped_ = found.session_failure || found.streak_ended;
    return planned;
}

QString ProjectPhotos::error_text_of_status(const std::exception_ptr& error) const {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return plain_text(status_failure(e), kMaxFailureChars);
    } catch (...) {
        return exception_text(error);
    }
}

void ProjectPhotos::tell_streak_ended() {
    fail_(QStringLiteral("Fotos von %1: %2 Fehler in Folge vom Fotospeicher – die übrigen Fotos des Projekts werden "
                         "in diesem Lauf nicht geladen.")
              .arg(quoted_name(project_), QString::number(kMostFailuresInARow)));
}

// Photos the record holds in this folder that the storage no longer lists stay on disk;
// only a listing known to be complete can tell.
void ProjectPhotos::count_deleted(const std::vector<Listed>& listed, const PhotoFolder& folder,
                                  const QString& relative) {
    if (!complete_listing_) return;
    std::set<std::string> listed_objects;
    for (const Listed& item : listed) listed_objects.insert(item.object);
    for (const std::string& object : c_.store.record().objects_in(relative)) {
        if (listed_objects.contains(object)) continue;
        const QString file = c_.store.record().find(PhotoKey{relative, object})->file.section(QLatin1Char('/'), -1);
        if (!QFileInfo::exists(folder.file_path(file))) continue;
        ++counts_.deleted_kept;
        if (c_.dry_run) c_.progress.always(QStringLiteral("  behält (im Speicher gelöscht): %1").arg(plain_text(file)));
    }
}

void ProjectPhotos::tell_dry_run(const std::vector<PlannedPhoto>& planned, const PhotoFolder&) {
    for (const PlannedPhoto& photo : planned) {
        const QString file = plain_text(photo.file);
        switch (photo.action) {
            case PhotoAction::keep:
            case PhotoAction::adopt: ++counts_.unchanged; break;
            case PhotoAction::fetch_new:
            case PhotoAction::fetch_missing:
                ++counts_.fetched_new;
                c_.progress.always(QStringLiteral("  würde laden: %1").arg(file));
                break;
            case PhotoAction::fetch_changed:
                ++counts_.fetched_changed;
                c_.progress.always(QStringLiteral("  würde ersetzen (im Speicher geändert): %1").arg(file));
                break;
            case PhotoAction::fetch_beside:
                ++counts_.fetched_changed;
                c_.progress.always(QStringLiteral("  würde daneben laden: %1 (%2 wurde hier verändert und bleibt)")
                                       .arg(file, plain_text(photo.kept_file)));
                break;
        }
    }
}

void ProjectPhotos::note_kept(const std::vector<PlannedPhoto>& planned, const PhotoFolder& folder,
                              const QString& relative) {
    for (const PlannedPhoto& photo : planned) {
        if (photo.fetches()) continue;
        ++counts_.unchanged;
        const MirroredPhoto* entry = c_.store.record().find(PhotoKey{relative, photo.object});
        const QString path = folder.file_path(photo.file);
        // A file read again because its time changed is noted with the new time, so that the
        // next night need not read it.
        const bool current = entry && entry->written && entry->md5 == photo.metadata.md5_base64 &&
                             entry->generation == photo.metadata.generation && entry->pending.empty() &&
                             entry->modified_ms == modified_ms(path);
        if (photo.action == PhotoAction::keep && current) continue;
        // Taken over, or the record behind the file: noted as it is now.
        MirroredPhoto now;
        now.file = in_folder(relative, photo.file);
        now.size = std::uint64_t(QFileInfo(path).size());
        now.md5 = photo.metadata.md5_base64.empty() && entry ? entry->md5 : photo.metadata.md5_base64;
        now.modified_ms = modified_ms(path);
        now.written = true;
        now.generation = photo.metadata.generation;
        note(MirrorRecord::change(PhotoKey{relative, photo.object}, now), false);
    }
}

// Before a file is touched, the record knows what it will hold: a run that ends in the
// middle leaves a file the next run recognises as its own.
void ProjectPhotos::begin_writes(const std::vector<const PlannedPhoto*>& fetching, const QString& relative) {
    for (std::size_t i = 0; i < fetching.size(); ++i) {
        const PlannedPhoto& photo = *fetching[i];
        const PhotoKey key{relative, photo.object};
        const MirroredPhoto* entry = c_.store.record().find(key);
        MirroredPhoto begun;
        if (photo.action == PhotoAction::fetch_changed && entry) {
            begun = *entry;  // the file holds the old content until the new is in place
        } else {
            begun.file = in_folder(relative, photo.file);
            begun.md5 = photo.metadata.md5_base64;
            begun.size = photo.metadata.size.value_or(0);
            begun.written = false;
            begun.generation = photo.metadata.generation;
        }
        if (!photo.metadata.md5_base64.empty()) begun.pending.push_back(photo.metadata.md5_base64);
        note(MirrorRecord::change(key, begun), i + 1 == fetching.size());
    }
}

void ProjectPhotos::written(const PlannedPhoto& photo, const PhotoFolder& folder, const QString& relative,
                            const std::string& md5, std::uint64_t size) {
    streak_.succeeded();
    MirroredPhoto done;
    done.file = in_folder(relative, photo.file);
    done.size = size;
    done.md5 = md5;
    done.modified_ms = modified_ms(folder.file_path(photo.file));
    done.written = true;
    done.generation = photo.metadata.generation;
    note(MirrorRecord::change(PhotoKey{relative, photo.object}, done), false);
    const bool fresh = photo.action == PhotoAction::fetch_new || photo.action == PhotoAction::fetch_missing;
    ++(fresh ? counts_.fetched_new : counts_.fetched_changed);
    counts_.bytes += size;
}

// Without its record the mirror cannot tell its own files from the user's: a record that
// cannot be written ends the run.
void ProjectPhotos::note(const nlohmann::json& change, bool durable) {
    if (const auto failure = c_.store.note(change, durable)) throw TargetUnwritable(c_.store.folder(), failure->reason);
}

void ProjectPhotos::fetch(const std::vector<PlannedPhoto>& planned, const PhotoFolder& folder,
                          const QString& relative) {
    fetching_.clear();
    for (const PlannedPhoto& photo : planned) {
        if (photo.fetches()) fetching_.push_back(&photo);
    }
    const std::vector<const PlannedPhoto*>& fetching = fetching_;
    if (fetching.empty()) return;
    if (stopped_) {
        counts_.failed += fetching.size();
        return;
    }
    // Made only once there are photos to put in it.
    if (const auto failure = folder.make()) {
        if (failure->whole_device) throw TargetUnwritable(folder.path(), failure->reason);
        counts_.failed += fetching.size();
        fail_(QStringLiteral("Fotos von %1: %2")
                  .arg(quoted_name(project_), plain_text(failure->message, kMaxFailureChars)));
        return;
    }
    begin_writes(fetching, relative);
    for (const PlannedPhoto* photo : fetching) {
        if (photo->action != PhotoAction::fetch_beside) continue;
        c_.progress.always(QStringLiteral("%1: %2 wurde hier verändert und bleibt; die neue Fassung steht in %3.")
                               .arg(what(photo->kept_file), plain_text(photo->kept_file), plain_text(photo->file)));
    }
    fetch_in_rounds(fetching, folder, relative);
}

// All at once, in rounds (batch/photo_rounds.h); then, one by one, what failed in a way
// that may pass.
void ProjectPhotos::fetch_in_rounds(const std::vector<const PlannedPhoto*>& fetching, const PhotoFolder& folder,
                                    const QString& relative) {
    Aside aside;
    std::vector<std::size_t> undone(fetching.size());
    for (std::size_t i = 0; i < undone.size(); ++i) undone[i] = i;
    bool ended = false;
    const std::exception_ptr session_failure = in_rounds(
        c_.session, c_.retries, undone, [&](const std::vector<std::size_t>& indices, std::exception_ptr& renewal) {
            undone = fetch_round(fetching, indices, folder, relative, aside, renewal, ended);
            return undone;
        });
    if (session_failure) {
        // Every later photo would fail the same way: named once, for the project.
        counts_.failed += undone.size() + aside.size();
        fail_(QStringLiteral("Fotos von %1: %2").arg(quoted_name(project_), error_text_of_status(session_failure)));
        return;
    }
    if (!ended) fetch_aside(std::move(aside), fetching, folder, relative);
}

// One round over `indices` (places in `fetching`), each photo in place as soon as it is
// written; what failed in a way that may pass is left aside. Returns the photos it did
// not take; `ended` when the project's photos end here.
std::vector<std::size_t> ProjectPhotos::fetch_round(const std::vector<const PlannedPhoto*>& fetching,
                                                    const std::vector<std::size_t>& indices, const PhotoFolder& folder,
                                                    const QString& relative, Aside& aside,
                                                    std::exception_ptr& renewal_failure, bool& ended) {
    std::vector<std::string> names;
    for (const std::size_t i : indices) names.push_back(fetching[i]->object);
    std::vector<Written> written_files(indices.size());
    std::exception_ptr device_failure;
    std::size_t taken = 0;
    cloud::PhotoSteps steps;
    steps.pace = &c_.pace;
    steps.prepare = [&](std::size_t at, cloud::FetchedPhoto& photo) {
        written_files[at] = write_photo(*fetching[indices[at]], folder, photo.bytes);
        std::string().swap(photo.bytes);
    };
    steps.take = [&](std::size_t at, cloud::FetchedPhoto& photo) {
        const PlannedPhoto& planned = *fetching[indices[at]];
        if (photo.error && is_passing_renewal_failure(photo.error)) {
            renewal_failure = photo.error;
            return false;
        }
        ++taken;
        if (!photo.error) {
            written(planned, folder, relative, written_files[at].md5, written_files[at].size);
        } else if (!take_failure(indices[at], photo.error, indices.size() - at, aside, device_failure)) {
            ended = true;
            return false;
        }
        c_.progress.photo_done(counts_.unchanged + counts_.written() + counts_.failed, counts_.bytes);
        return true;
    };
    try {
        cloud::download_scan_photos(c_.session, names, cloud::kRequestTimeoutSeconds, steps);
    } catch (const std::exception& e) {
        ended = true;
        fail_(QStringLiteral("Fotos von %1: %2")
                  .arg(quoted_name(project_), plain_text(status_failure(e), kMaxFailureChars)));
    }
    if (device_failure) std::rethrow_exception(device_failure);
    if (ended || !renewal_failure) return {};
    return std::vector<std::size_t>(indices.begin() + std::ptrdiff_t(taken), indices.end());
}

// One photo's failure in a round: false when the project's photos end with it. `rest`:
// the photos of the round from this one on.
bool ProjectPhotos::take_failure(std::size_t index, const std::exception_ptr& error, std::size_t rest, Aside& aside,
                                 std::exception_ptr& device_failure) {
    try {
        std::rethrow_exception(error);
    } catch (const TargetUnwritable&) {
        device_failure = error;
        return false;
    } catch (...) {
    }
    if (ends_the_session(error)) {
        // Every later photo would fail the same way: named once, for the project.
        counts_.failed += rest + aside.size();
        aside.clear();
        fail_(QStringLiteral("Fotos von %1: %2").arg(quoted_name(project_), error_text_of_status(error)));
        return false;
    }
    if (Retries::may_pass(error)) {
        aside.emplace_back(index, error);
    } else {
        photo_failed(*fetching_[index], error);
    }
    if (!streak_.failed()) return true;
    // The photos after it are not asked for, nor those left aside.
    counts_.failed += rest - 1 + aside.size();
    aside.clear();
    tell_streak_ended();
    return false;
}

// On a worker thread: the bytes in place as the photo's file, or why not.
ProjectPhotos::Written ProjectPhotos::write_photo(const PlannedPhoto& photo, const PhotoFolder& folder,
                                                  const std::string& bytes) {
    if (const auto failure = folder.write(photo.file, bytes)) {
        if (failure->whole_device) throw TargetUnwritable(folder.path(), failure->reason);
        throw std::runtime_error(failure->message.toStdString());
    }
    return Written{cloud::md5_base64(bytes), bytes.size()};
}

// The ones left aside, one after the other, each after its pause; a full disk met here
// ends the run as well.
void ProjectPhotos::fetch_aside(std::vector<std::pair<std::size_t, std::exception_ptr>> aside,
                                const std::vector<const PlannedPhoto*>& fetching, const PhotoFolder& folder,
                                const QString& relative) {
    for (std::size_t i = 0; i < aside.size(); ++i) {
        const PlannedPhoto& photo = *fetching[aside[i].first];
        try {
            const Written file = c_.retries.again(what(photo.file), aside[i].second, [&] {
                return write_photo(photo, folder,
                                   cloud::download_scan_photo(c_.session, photo.object, cloud::kRequestTimeoutSeconds));
            });
            written(photo, folder, relative, file.md5, file.size);
        } catch (const TargetUnwritable&) {
            throw;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (ends_the_session(error)) {
                counts_.failed += aside.size() - i;
                fail_(QStringLiteral("Fotos von %1: %2").arg(quoted_name(project_), error_text_of_status(error)));
                return;
            }
            photo_failed(photo, error);
            if (streak_.failed()) {
                counts_.failed += aside.size() - i - 1;
                tell_streak_ended();
                return;
            }
        }
    }
}

}  // namespace user_export::batch
