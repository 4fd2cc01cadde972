// Downloading every photo of the selected project into "fotos" below a chosen folder.

#include <QDir>
#include <QLabel>
#include <QSaveFile>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "cloud/cancellation.h"
#include "cloud/firebase_request.h"
#include "cloud/photo_fetch.h"
#include "cloud/photo_storage.h"
#include "core/failure_text.h"
#include "core/os_error_text.h"
#include "core/photo_file_names.h"
#include "core/whole_file.h"
#include "window/app.h"
#include "window/dialogs.h"
#include "window/service_wait.h"

namespace user_export {
namespace {

std::runtime_error write_failure(const QString& path, const QString& reason) {
    return std::runtime_error(QStringLiteral("%1 konnte nicht geschrieben werden: %2")
                                  .arg(QDir::toNativeSeparators(path), reason)
                                  .toStdString());
}

}  // namespace

void App::_download_photos() {
    if (!_signed_in()) {
        _dialogs->warning(this, QStringLiteral("Nicht angemeldet"), QStringLiteral("Bitte zuerst anmelden."));
        return;
    }
    if (!_sel_proj || _sel_proj->isEmpty()) {
        _dialogs->warning(this, QStringLiteral("Kein Projekt"), QStringLiteral("Bitte zuerst ein Projekt auswählen."));
        return;
    }
    const auto chosen = _dialogs->choose_folder(this, QStringLiteral("Zielordner für Fotos wählen"), _start_folder());
    if (!chosen || chosen->isEmpty()) return;
    _last_folder = QDir(*chosen).absolutePath();
    cloud::clear_cancel();

    const QString folder = QDir::toNativeSeparators(QDir(*chosen).filePath(QStringLiteral("fotos")));
    const auto refuse_folder = [&](const QString& message) {
        _status->setText(QStringLiteral("Fehler: %1").arg(message));
        _dialogs->error(this, QStringLiteral("Fehler"), message);
    };
    const QString linked_folder =
        QStringLiteral("Ordner %1 ist eine symbolische Verknüpfung; dorthin wird nichts geschrieben.").arg(folder);
    if (is_symbolic_link(folder)) {
        refuse_folder(linked_folder);
        return;
    }
    _status->setText(QStringLiteral("Lade Foto-Liste…"));
    _flush_display();

    try {
        const cloud::PhotoListing listing = while_drawn([&session = *_session, project = _sel_proj->toStdString()] {
            return cloud::list_scan_photos(session, project, cloud::PhotoListingUse::download,
                                           cloud::kRequestTimeoutSeconds);
        });
        if (listing.items.empty()) {
            _dialogs->information(this, QStringLiteral("Fotos"),
                                  QStringLiteral("Keine Fotos für dieses Projekt gefunden."));
            _status->setText(QStringLiteral("Keine Fotos vorhanden."));
            return;
        }
        // Made only now that there is something to put in it; a link that appeared
        // meanwhile is refused as before.
        if (const QString failure = make_folder(folder); !failure.isEmpty()) {
            refuse_folder(QStringLiteral("Ordner %1 konnte nicht angelegt werden: %2").arg(folder, failure));
            return;
        }
        if (is_symbolic_link(folder)) {
            refuse_folder(linked_folder);
            return;
        }
        const std::size_t total = listing.items.size();
        // Objects whose names would leave the target folder are skipped without a word;
        // an item without a name ends the download there, after the objects before it.
        struct Planned {
            std::size_t position;
            std::string object_name;
            QString file_name;
        };
        std::vector<Planned> planned;
        std::vector<std::string> listed = listing.names_before_unnamed();
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const QString file_name = photo_file_name(listed[i]);
            if (is_safe_file_name(file_name)) planned.push_back({i + 1, std::move(listed[i]), file_name});
        }
        // Names are given out in listing order, as one download after the other would.
        UniqueNames written_names;
        std::vector<std::string> names;
        std::vector<std::unique_ptr<QSaveFile>> files;
        for (const Planned& p : planned) {
            names.push_back(p.object_name);
            files.push_back(std::make_unique<QSaveFile>(QDir(folder).filePath(written_names.claim(p.file_name))));
        }

        // Fetched and written to temporary files several at a time, then put in place in
        // listing order; the first failure stops it all: no file after it is put in place
        // or reported, their temporary files are discarded.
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
            _status->setText(QStringLiteral("Lade Foto %1/%2: %3").arg(p.position).arg(total).arg(p.file_name));
            _flush_display();
        };
        steps.wait = wait_drawn;
        steps.stop_at_failure = true;
        steps.take = [&](std::size_t, cloud::FetchedPhoto& photo) {
            if (photo.error) std::rethrow_exception(photo.error);
            ++written;
            return true;
        };
        cloud::download_scan_photos(*_session, names, cloud::kRequestTimeoutSeconds, steps);
        listing.throw_if_unnamed();
        _status->setText(QStringLiteral("%1 Foto(s) gespeichert in: %2").arg(written).arg(folder));
        _dialogs->information(this, QStringLiteral("Fotos exportiert"),
                              QStringLiteral("%1 Foto(s) für '%2':\n%3").arg(written).arg(*_sel_proj, folder));
    } catch (const cloud::Cancelled& e) {
        // The photos put in place before stay; the rest is not written.
        _status->setText(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        _status->setText(status_failure(e));
        _dialogs->error(this, QStringLiteral("Fehler beim Foto-Export"), QString::fromStdString(e.what()));
    }
}

}  // namespace user_export
