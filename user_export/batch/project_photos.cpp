#include "batch/project_photos.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <optional>
#include <vector>

#include "batch/photo_mirror.h"
#include "batch/quoted_name.h"
#include "batch/target_failure.h"
#include "cloud/firebase_request.h"
#include "cloud/photo_fetch.h"
#include "cloud/photo_storage.h"
#include "core/failure_text.h"
#include "core/photo_file_names.h"
#include "core/whole_file.h"

namespace user_export::batch {
namespace {

QString error_text(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return plain_text(QString::fromStdString(e.what()), 1000);
    } catch (...) {
        return QStringLiteral("Fehler");
    }
}

// One photo to fetch: where it goes and how it is named in messages.
struct Planned {
    std::string object_name;
    QString path;
    QString shown_name;
};

}  // namespace

PhotoCounts ProjectPhotos::mirror(const std::string& project, const QString& folder) {
    PhotoCounts counts;
    const QString shown_folder = plain_text(QDir::toNativeSeparators(folder), 400);
    // A folder of ours that is a symbolic link would carry the photos wherever it points.
    const auto refused_link = [&] {
        const QString project_folder = QFileInfo(folder).path();
        for (const QString& own : {project_folder, folder}) {
            if (!is_symbolic_link(own)) continue;
            ++counts.failed;
            fail_(QStringLiteral("Fotos von %1: Ordner %2 ist eine symbolische Verknüpfung; dorthin wird nichts "
                                 "geschrieben.")
                      .arg(quoted(project), plain_text(QDir::toNativeSeparators(own), 400)));
            return true;
        }
        return false;
    };
    if (refused_link()) return counts;
    cloud::PhotoListing listing;
    try {
        listing = retries_.run(QStringLiteral("Fotoliste von %1").arg(quoted(project)), [&] {
            return cloud::list_scan_photos(session_, project, cloud::PhotoListingUse::mirror,
                                           cloud::kRequestTimeoutSeconds);
        });
    } catch (const std::exception& e) {
        // Once a renewal was refused this comes at once, without a request, for every
        // later project: each of them is named, their export files are still written.
        fail_(QStringLiteral("Fotos von %1: %2").arg(quoted(project), plain_text(status_failure(e), 1000)));
        return counts;
    }

    // The window's rules: names that stay inside the folder only, repeats as "name (2)".
    // The listing comes sorted by object name, so a repeat keeps its number from one run
    // to the next as long as the photos before it stay.
    std::vector<Planned> planned;
    UniqueNames taken;
    const QDir target(folder);
    // Items without a name are named once, with their number, not once each.
    if (const std::size_t unnamed = listing.unnamed(); unnamed > 0) {
        counts.failed += unnamed;
        fail_(QStringLiteral("Fotos von %1: Fehler: %2")
                  .arg(quoted(project), plain_text(QString::fromStdString(listing.unnamed_text()), 1000)));
    }
    for (cloud::ListedPhoto& item : listing.items) {
        if (item.problem != cloud::NameProblem::none) continue;
        const QString file_name = photo_file_name(item.name);
        if (!is_safe_file_name(file_name)) {
            progress_.line(QStringLiteral("  übersprungen (kein Dateiname im Ordner): %1")
                               .arg(plain_text(QString::fromStdString(item.name), 300)));
            continue;
        }
        const QString claimed = taken.claim(file_name);
        const QString path = target.filePath(claimed);
        if (holds_listed_content(path, item)) {
            ++counts.unchanged;
            continue;
        }
        planned.push_back({std::move(item.name), path, plain_text(claimed)});
    }
    if (planned.empty() && counts.unchanged == 0) {
        progress_.line(QStringLiteral("  Keine Fotos vorhanden."));
        return counts;
    }
    // Made only once there are photos to put in it.
    if (const QString failure = make_folder(folder); !failure.isEmpty()) {
        if (fails_every_later_write(failure)) throw TargetUnwritable(folder, failure);
        counts.failed += planned.size();
        fail_(QStringLiteral("Fotos von %1: Ordner %2 konnte nicht angelegt werden: %3")
                  .arg(quoted(project), shown_folder, plain_text(failure)));
        return counts;
    }
    if (refused_link()) return counts;

    // Each photo goes in place whole as soon as it is written (a link there is replaced,
    // never written through); one that fails is named and the others still come.
    const auto write = [&](const Planned& photo, const std::string& bytes) {
        const QString failure = write_whole_file(photo.path, bytes);
        if (failure.isEmpty()) return;
        if (fails_every_later_write(failure)) throw TargetUnwritable(folder, failure);
        throw std::runtime_error(QStringLiteral("%1 konnte nicht geschrieben werden: %2")
                                     .arg(QDir::toNativeSeparators(photo.path), failure)
                                     .toStdString());
    };
    std::vector<std::string> names;
    for (const Planned& photo : planned) names.push_back(photo.object_name);
    std::vector<std::uint64_t> sizes(planned.size(), 0);
    std::vector<std::pair<std::size_t, std::exception_ptr>> to_retry;
    std::exception_ptr target_failure;
    bool session_expired = false;
    const std::size_t total = planned.size() + counts.unchanged;
    progress_.photos_started(total);
    const auto report = [&](std::size_t index, const std::exception_ptr& error) {
        ++counts.failed;
        fail_(QStringLiteral("Foto %1 von %2: Fehler: %3")
                  .arg(planned[index].shown_name, quoted(project), error_text(error)));
    };
    cloud::PhotoSteps steps;
    steps.prepare = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        sizes[index] = photo.bytes.size();
        write(planned[index], photo.bytes);
        std::string().swap(photo.bytes);
    };
    steps.take = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        if (photo.error) {
            try {
                std::rethrow_exception(photo.error);
            } catch (const TargetUnwritable&) {
                target_failure = photo.error;
                return false;
            } catch (const cloud::SessionFailure& e) {
                // Every later photo would fail the same way: named once, for the project.
                session_expired = true;
                counts.failed += planned.size() - index;
                fail_(QStringLiteral("Fotos von %1: %2").arg(quoted(project), plain_text(status_failure(e), 1000)));
                return false;
            } catch (...) {
                if (retries_.pause_before(photo.error, 1)) {
                    to_retry.emplace_back(index, photo.error);
                } else {
                    report(index, photo.error);
                }
            }
        } else {
            ++counts.written;
            counts.bytes += sizes[index];
        }
        progress_.photo_done(counts.unchanged + index + 1, counts.bytes);
        return true;
    };
    try {
        cloud::download_scan_photos(session_, names, cloud::kRequestTimeoutSeconds, steps);
    } catch (const std::exception& e) {
        fail_(QStringLiteral("Fotos von %1: %2").arg(quoted(project), plain_text(status_failure(e), 1000)));
    }
    if (target_failure) std::rethrow_exception(target_failure);

    // After the session failed, those still waiting for a try have failed with it.
    if (session_expired) {
        counts.failed += to_retry.size();
        to_retry.clear();
    }
    // The ones that met a failure that may pass, one after the other, each up to three
    // more times; a full disk met here ends the run as well.
    for (auto& [index, failure] : to_retry) {
        const Planned& photo = planned[index];
        const QString what = QStringLiteral("Foto %1 von %2").arg(photo.shown_name, quoted(project));
        for (int retry = 1;; ++retry) {
            const auto pause = retries_.pause_before(failure, retry);
            if (!pause) {
                report(index, failure);
                break;
            }
            retries_.announce_and_wait(what, failure, retry, *pause);
            try {
                const std::string bytes = cloud::download_scan_photo(session_, photo.object_name,
                                                                     cloud::kRequestTimeoutSeconds);
                write(photo, bytes);
                ++counts.written;
                counts.bytes += bytes.size();
                break;
            } catch (const TargetUnwritable&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
    progress_.photos_finished(counts.written, counts.unchanged, counts.failed, counts.bytes);
    return counts;
}

}  // namespace user_export::batch
