// The strip of thumbnails below the preview, and opening one photo in the viewer.

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "cloud/photo_fetch.h"
#include "cloud/photo_storage.h"
#include "window/app.h"
#include "window/elided_label.h"
#include "window/failure_text.h"
#include "window/handler_guard.h"
#include "window/photo_decoding.h"
#include "window/photo_file_names.h"
#include "window/photo_viewer.h"
#include "window/service_wait.h"
#include "window/theme.h"

namespace user_export {
namespace {

constexpr int kThumbWidth = 130;
constexpr int kThumbHeight = 97;

class PhotoThumb : public QLabel {
public:
    PhotoThumb(QWidget* parent, std::function<void()> on_click) : QLabel(parent), _on_click(std::move(on_click)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            _on_click();
            return;
        }
        QLabel::mousePressEvent(event);
    }

private:
    std::function<void()> _on_click;
};

}  // namespace

void App::_clear_photo_cells() {
    QLayout* cells = _photo_inner->layout();
    while (QLayoutItem* item = cells->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void App::_add_photo_cell(const QPixmap& thumb, const QString& file_name, int index) {
    auto* cell = new QWidget(_photo_inner);
    paint(cell, BG_CODE);
    auto* col = new QVBoxLayout(cell);
    col->setContentsMargins(3, 3, 3, 3);
    col->setSpacing(0);

    auto* picture = new PhotoThumb(cell, [this, index] {
        guarded("_open_photo_popup", [this, index] { _open_photo_popup(index); });
    });
    picture->setPixmap(thumb);
    picture->setCursor(Qt::PointingHandCursor);
    picture->setStyleSheet(colours(BG_CODE));
    col->addWidget(picture);

    auto* caption = new ElidedLabel(file_name, cell);
    caption->setStyleSheet(colours(BG_CODE, FG_SUB));
    caption->setFont(ui_font(7));
    caption->setFixedWidth(kThumbWidth);
    col->addWidget(caption);

    cell->ensurePolished();  // styled now, not at first paint, which a replaced strip never sees
    _photo_inner->layout()->addWidget(cell);
    cell->show();  // now, not when the event loop next runs: the strip grows while photos arrive
}

void App::_load_proj_photos(const QString& proj_name) {
    _clear_photo_cells();
    _photo_imgs.clear();
    _photo_data.clear();
    _lbl_photo_count->setText(QStringLiteral("Lade…"));
    _flush_display();

    if (!_signed_in() || !_imaging_ok) {
        _lbl_photo_count->setText(_imaging_ok ? QString() : QStringLiteral("(libvips nicht verfügbar)"));
        return;
    }

    cloud::PhotoListing listing;
    try {
        listing = while_drawn([&session = *_session, project = proj_name.toStdString()] {
            return cloud::list_scan_photos(session, project, cloud::PhotoListingUse::strip,
                                           cloud::kPhotoTimeoutSeconds);
        });
    } catch (const cloud::SessionExpired& e) {
        // Not a project without photos: the user has to sign in again.
        _lbl_photo_count->clear();
        _status->setText(status_failure(e));
        return;
    } catch (const std::exception& e) {
        // Not "Keine Fotos": the photos may well be there, the listing did not come. The
        // status line says why.
        _lbl_photo_count->setText(QStringLiteral("Fotos nicht abrufbar"));
        _status->setText(status_failure(e));
        return;
    }
    _lbl_photo_count->setText(listing.items.empty() ? QStringLiteral("Keine Fotos")
                                                    : QStringLiteral("%1 Foto(s)").arg(listing.items.size()));

    // A listing item without a name ends the load there, after the photos before it.
    const std::vector<std::string> names = listing.names_before_unnamed();

    // Fetched and decoded several at a time, shown in listing order; a photo that cannot
    // be fetched or decoded is left out without a message.
    std::vector<std::optional<QImage>> thumbs(names.size());
    cloud::PhotoSteps steps;
    steps.prepare = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        thumbs[index] = decode_shrunk(photo.bytes, kThumbWidth, kThumbHeight);
    };
    steps.leave_thread = leave_decoding_thread;
    bool session_expired = false;
    steps.wait = wait_drawn;
    steps.take = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        std::optional<QImage> thumb = std::move(thumbs[index]);
        if (photo.error) {
            try {
                std::rethrow_exception(photo.error);
            } catch (const cloud::SessionExpired&) {
                session_expired = true;
            } catch (...) {
            }
            return true;
        }
        if (!thumb) return true;
        const QString file_name = photo_file_name(names[index]);
        _photo_imgs.append(QPixmap::fromImage(*thumb));
        _photo_data.push_back(PhotoEntry{std::move(photo.bytes), file_name});
        _add_photo_cell(_photo_imgs.back(), file_name, static_cast<int>(_photo_data.size()) - 1);
        return true;
    };
    cloud::download_scan_photos(*_session, names, cloud::kPhotoTimeoutSeconds, steps);
    // The cells stand in their places when the load returns, not only at the next repaint.
    _photo_inner->layout()->activate();
    if (session_expired) _status->setText(QString::fromUtf8(cloud::kSessionExpiredText));
    listing.throw_if_unnamed();
}

void App::_open_photo_popup(int index) {
    if (!_imaging_ok || index < 0 || static_cast<std::size_t>(index) >= _photo_data.size()) return;
    std::vector<ViewerPhoto> photos;
    photos.reserve(_photo_data.size());
    for (const PhotoEntry& entry : _photo_data) photos.push_back({entry.bytes, entry.file_name});
    // The viewer is modal: the strip, and the bytes it reads, stay as they are while it is open.
    auto* viewer = new PhotoViewer(this, std::move(photos), index, _viewer_area.value_or(QRect()));
    viewer->show();
    viewer->activateWindow();
    viewer->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace user_export
