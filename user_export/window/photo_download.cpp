#include "window/photo_download.h"

#include <QDir>
#include <QSaveFile>
#include <exception>
#include <stdexcept>

#include "cloud/cancellation.h"
#include "cloud/firebase_request.h"
#include "cloud/photo_fetch.h"
#include "core/failure_text.h"
#include "core/os_error_text.h"
#include "core/photo_file_names.h"
#include "core/whole_file.h"
#include "window/dialogs.h"
#include "window/service_wait.h"
#include "window/status_bar.h"

namespace user_export {
namespace {

std::runtime_error write_failure(const QString& path, const QString& reason) {
    return std::runtime_error(QStringLiteral("%1 konnte nicht geschrieben werden: %2")
                                  .arg(QDir::toNativeSeparators(path), reason)
                                  .toStdString());
}

QString linked_folder_text(const QString& folder) {
    return QStringLiteral("Ordner %1 ist eine symbolische Verknüpfung; dorthin wird nichts geschrieben.").arg(folder);
}

}  // namespace

void PhotoDownload::_download_photos() {
    if (!parts_.signed_in.signed_in()) {
        parts_.dialogs.warning(parts_.owner, QStringLiteral("Nicht angemeldet"),
                               QStringLiteral("Bitte zuerst anmelden."));
        return;
    }
    const std::optional<QString>& project = parts_.browser.selected();
    if (!project || project->isEmpty()) {
        parts_.dialogs.warning(parts_.owner, QStringLiteral("Kein Projekt"),
                               QStringLiteral("Bitte zuerst ein Projekt auswählen."));
        return;
    }
    const std::optional<QString> folder = target_folder();
    if (!folder) return;
    parts_.status.show_text(QStringLiteral("Lade Foto-Liste…"));
    flush_display();
    try {
        fetch_listing_and_photos(*folder);
    } catch (const cloud::Cancelled& e) {
        // The photos put in place before stay; the rest is not written.
        parts_.status.show_text(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        parts_.status.show_line(status_line(e));
        parts_.dialogs.error(parts_.owner, QStringLiteral("Fehler beim Foto-Export"), QString::fromStdString(e.what()));
    }
}

// "fotos" below the folder the user chooses; none when the chooser was cancelled or the
// folder is a link, which is refused.
std::optional<QString> PhotoDownload::target_folder() {
    const auto chosen = parts_.dialogs.choose_folder(parts_.owner, QStringLiteral("Zielordner für Fotos wählen"),
                                                     parts_.start_folder.path());
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    parts_.start_folder.remember(*chosen);
    cloud::clear_cancel();
    const QString folder = QDir::toNativeSeparators(QDir(*chosen).filePath(QStringLiteral("fotos")));
    if (is_symbolic_link(folder)) {
        refuse_folder(linked_folder_text(folder));
        return std::nullopt;
    }
    return folder;
}

void PhotoDownload::refuse_folder(const QString& message) {
    parts_.status.show_failure(message);
    parts_.dialogs.error(parts_.owner, QStringLiteral("Fehler"), message);
}

void PhotoDownload::fetch_listing_and_photos(const QString& folder) {
    const cloud::PhotoListing listing = while_drawn([&session = *parts_.signed_in.session(),
                                                     project = parts_.browser.selected()->toStdString()] {
        return cloud::list_scan_photos(session, project, cloud::PhotoListingUse::download,
                                       cloud::kRequestTimeoutSeconds);
    });
    if (listing.items.empty()) {
        parts_.dialogs.information(parts_.owner, QStringLiteral("Fotos"),
                                   QStringLiteral("Keine Fotos für dieses Projekt gefunden."));
        parts_.status.show_text(QStringLiteral("Keine Fotos vorhanden."));
        return;
    }
    if (!make_target(folder)) return;
    // Objects whose names would leave the target folder are skipped without a word; an
    // item without a name ends the download there, after the objects before it.
    std::vector<Planned> planned;
    std::vector<std::string> listed = listing.names_before_unnamed();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const QString file_name = photo_file_name(listed[i]);
        if (is_safe_file_name(file_name)) planned.push_back({i + 1, std::move(listed[i]), file_name});
    }
    const std::size_t written = write_photos(folder, planned, listing.items.size());
    listing.throw_if_unnamed();
    parts_.status.show_text(QStringLiteral("%1 Foto(s) gespeichert in: %2").arg(written).arg(folder));
    parts_.dialogs.information(
        parts_.owner, QStringLiteral("Fotos exportiert"),
        QStringLiteral("%1 Foto(s) für '%2':\n%3").arg(written).arg(*parts_.browser.selected(), folder));
}

// A link that appeared meanwhile is refused as before.
bool PhotoDownload::make_target(const QString& folder) {
    if (const QString failure = make_folder(folder); !failure.isEmpty()) {
        refuse_folder(QStringLiteral("Ordner %1 konnte nicht angelegt werden: %2").arg(folder, failure));
        return false;
    }
    if (is_symbolic_link(folder)) {
        refuse_folder(linked_folder_text(folder));
        return false;
    }
    return true;
}

// Fetched and written to temporary files several at a time, then put in place in listing
// order; the first failure stops it all: no file after it is put in place or reported,
// their temporary files are discarded. Returns how many were written.
std::size_t PhotoDownload::write_photos(const QString& folder, const std::vector<Planned>& planned, std::size_t total) {
    // Names are given out in listing order, as one download after the other would.
    UniqueNames written_names;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<QSaveFile>> files;
    for (const Planned& p : planned) {
        names.push_back(p.object_name);
        files.push_back(std::make_unique<QSaveFile>(QDir(folder).filePath(written_names.claim(p.file_name))));
    }
    std::size_t written = 0;
    cloud::PhotoSteps steps;
    steps.prepare = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        QSaveFile& file = *files[index];
        // A link in the folder must not carry a photo to a place outside it.
        const QString failure = write_uncommitted(file, photo.bytes);
        if (!failure.isEmpty()) throw write_failure(file.fileName(), failure);
        std::string().swap(photo.bytes);
    };
    steps.commit = [&](std::size_t index, cloud::FetchedPhoto&) {
        QSaveFile& file = *files[index];
        if (!file.commit()) throw write_failure(file.fileName(), german_file_error(file.errorString()));
    };
    // The progress names the photo waited for, while it is fetched.
    steps.due = [&](std::size_t index) {
        const Planned& p = planned[index];
        parts_.status.show_text(QStringLiteral("Lade Foto %1/%2: %3").arg(p.position).arg(total).arg(p.file_name));
        flush_display();
    };
    steps.wait = wait_drawn;
    steps.stop_at_failure = true;
    steps.take = [&](std::size_t, cloud::FetchedPhoto& photo) {
        if (photo.error) std::rethrow_exception(photo.error);
        ++written;
        return true;
    };
    cloud::download_scan_photos(*parts_.signed_in.session(), names, cloud::kRequestTimeoutSeconds, steps);
    return written;
}

}  // namespace user_export
