// Downloading every photo of the selected project into "fotos" below a chosen folder.

#include <QDir>
#include <QLabel>
#include <exception>
#include <stdexcept>
#include <vector>

#include "cloud/firebase_api.h"
#include "cloud/photo_fetch.h"
#include "window/app.h"
#include "window/dialogs.h"
#include "window/photo_file_names.h"
#include "window/whole_file.h"

namespace user_export {
namespace {

void write_photo(const QString& path, const std::string& bytes) {
    const QString failure = write_whole_file(path, bytes);
    if (!failure.isEmpty()) {
        throw std::runtime_error(QStringLiteral("%1 konnte nicht geschrieben werden: %2")
                                     .arg(QDir::toNativeSeparators(path), failure)
                                     .toStdString());
    }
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
    const auto chosen = _dialogs->choose_folder(this, QStringLiteral("Zielordner für Fotos wählen"));
    if (!chosen || chosen->isEmpty()) return;

    const QString folder = QDir::toNativeSeparators(QDir(*chosen).filePath(QStringLiteral("fotos")));
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("Ordner " + folder.toStdString() + " konnte nicht angelegt werden");
    }
    _status->setText(QStringLiteral("Lade Foto-Liste…"));
    _flush_display();

    try {
        const std::vector<cloud::json> items =
            cloud::list_scan_photos(*_settings.settings, _uid->toStdString(), _token->toStdString(),
                                    _sel_proj->toStdString(), "items(name,size)", cloud::kRequestTimeoutSeconds);
        if (items.empty()) {
            _dialogs->information(this, QStringLiteral("Fotos"), QStringLiteral("Keine Fotos für dieses Projekt gefunden."));
            _status->setText(QStringLiteral("Keine Fotos vorhanden."));
            return;
        }
        const std::size_t total = items.size();
        // Objects whose names would leave the target folder are skipped without a word;
        // an item without a name ends the download there, after the objects before it.
        struct Planned {
            std::size_t position;
            std::string object_name;
            QString file_name;
        };
        std::vector<Planned> planned;
        std::exception_ptr unnamed;
        try {
            for (std::size_t i = 0; i < total; ++i) {
                std::string object_name = cloud::photo_object_name(items[i]);
                const QString file_name = photo_file_name(object_name);
                if (is_safe_file_name(file_name)) planned.push_back({i + 1, std::move(object_name), file_name});
            }
        } catch (...) {
            unnamed = std::current_exception();
        }
        std::vector<std::string> names;
        for (const Planned& p : planned) names.push_back(p.object_name);

        // Fetched several at a time, written in listing order; the first failure stops it all.
        UniqueNames written_names;
        std::size_t written = 0;
        cloud::download_scan_photos(
            *_settings.settings, names, _token->toStdString(), cloud::kRequestTimeoutSeconds,
            [&](std::size_t index, cloud::FetchedPhoto& photo) {
                const Planned& p = planned[index];
                _status->setText(QStringLiteral("Lade Foto %1/%2: %3").arg(p.position).arg(total).arg(p.file_name));
                _flush_display();
                if (photo.error) std::rethrow_exception(photo.error);
                write_photo(QDir(folder).filePath(written_names.claim(p.file_name)), photo.bytes);
                ++written;
                return true;
            });
        if (unnamed) std::rethrow_exception(unnamed);
        _status->setText(QStringLiteral("%1 Foto(s) gespeichert in: %2").arg(written).arg(folder));
        _dialogs->information(this, QStringLiteral("Fotos exportiert"),
                              QStringLiteral("%1 Foto(s) für '%2':\n%3").arg(written).arg(*_sel_proj, folder));
    } catch (const std::exception& e) {
        const QString message = QString::fromStdString(e.what());
        _status->setText(QStringLiteral("Fehler: %1").arg(message));
        _dialogs->error(this, QStringLiteral("Fehler beim Foto-Export"), message);
    }
}

}  // namespace user_export
