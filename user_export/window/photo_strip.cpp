// The strip of thumbnails below the preview, and opening one photo in the viewer.

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "cloud/cancellation.h"
#include "cloud/photo_fetch.h"
#include "cloud/photo_storage.h"
#include "core/failure_text.h"
#include "core/photo_file_names.h"
#include "window/app.h"
#include "window/elided_label.h"
#include "window/handler_guard.h"
#include "window/photo_decoding.h"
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

// Stands in for a photo too large to decode, so that it does not vanish without a word.
QPixmap too_large_thumb() {
    QPixmap thumb(kThumbWidth, kThumbHeight);
    thumb.fill(QColor(BG_PANEL));
    QPainter painter(&thumb);
    painter.setPen(QColor(FG_SUB));
    painter.setFont(ui_font(8));
    painter.drawText(thumb.rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("Zu groß zum Anzeigen"));
    return thumb;
}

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
    cloud::clear_cancel();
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
    } catch (const cloud::Cancelled& e) {
        _lbl_photo_count->clear();
        _status->setText(QString::fromUtf8(e.what()));
        return;
    } catch (const cloud::SessionFailure& e) {
        // Not a project without photos: the session cannot authorise the request.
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
    // Beyond the decode bounds (one flag per photo: set by whichever worker decodes it).
    std::vector<char> too_large(names.size(), 0);
    cloud::PhotoSteps steps;
    steps.prepare = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        thumbs[index] = decode_shrunk(photo.bytes, kThumbWidth, kThumbHeight);
        if (!thumbs[index]) {
            const auto plan = plan_decode(photo.bytes, kThumbWidth, kThumbHeight);
            too_large[index] = plan && !plan->within_bounds() ? 1 : 0;
        }
    };
    steps.leave_thread = leave_decoding_thread;
    std::optional<QString> session_failure;
    bool cancelled = false;
    steps.wait = wait_drawn;
    steps.take = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        std::optional<QImage> thumb = std::move(thumbs[index]);
        if (photo.error) {
            try {
                std::rethrow_exception(photo.error);
            } catch (const cloud::Cancelled&) {
                cancelled = true;
                return false;
            } catch (const cloud::SessionFailure& e) {
                // Every later photo would fail the same way: the strip ends here.
                session_failure = status_failure(e);
                return false;
            } catch (...) {
            }
            return true;
        }
        if (!thumb) {
            // Named, not opened: the viewer could not decode it either.
            if (too_large[index]) _add_photo_cell(too_large_thumb(), photo_file_name(names[index]), -1);
            return true;
        }
        const QString file_name = photo_file_name(names[index]);
        _photo_imgs.append(QPixmap::fromImage(*thumb));
        std::size_t kept = 0;
        for (const PhotoEntry& entry : _photo_data) kept += entry.bytes.size();
        if (kept + photo.bytes.size() > _strip_budget_bytes) std::string().swap(photo.bytes);
        _photo_data.push_back(PhotoEntry{std::move(photo.bytes), file_name, names[index]});
        _add_photo_cell(_photo_imgs.back(), file_name, static_cast<int>(_photo_data.size()) - 1);
        return true;
    };
    cloud::download_scan_photos(*_session, names, cloud::kPhotoTimeoutSeconds, steps);
    if (cancelled) {
        // The strip as before the load: empty.
        _clear_photo_cells();
        _photo_imgs.clear();
        _photo_data.clear();
        _lbl_photo_count->clear();
        _status->setText(QString::fromUtf8(cloud::kCancelledText));
        return;
    }
    // The cells stand in their places when the load returns, not only at the next repaint.
    _photo_inner->layout()->activate();
    if (session_failure) _status->setText(*session_failure);
    listing.throw_if_unnamed();
}

// A photo beyond the strip's budget, fetched again for the viewer; none when that failed
// or was cancelled, which the status line then says.
std::optional<std::string> App::_fetch_photo_again(int index) {
    if (!_signed_in() || index < 0 || static_cast<std::size_t>(index) >= _photo_data.size()) return std::nullopt;
    const PhotoEntry& entry = _photo_data[static_cast<std::size_t>(index)];
    cloud::clear_cancel();
    _status->setText(QStringLiteral("Lade Foto %1…").arg(entry.file_name));
    _flush_display();
    try {
        std::string fetched = while_drawn([&session = *_session, name = entry.object_name] {
            return cloud::download_scan_photo(session, name, cloud::kPhotoTimeoutSeconds);
        });
        _status->clear();
        return fetched;
    } catch (const cloud::Cancelled& e) {
        _status->setText(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        _status->setText(status_failure(e));
    }
    return std::nullopt;
}

void App::_open_photo_popup(int index) {
    if (!_imaging_ok || index < 0 || static_cast<std::size_t>(index) >= _photo_data.size()) return;
    std::vector<ViewerPhoto> photos;
    photos.reserve(_photo_data.size());
    for (const PhotoEntry& entry : _photo_data) photos.push_back({entry.bytes, entry.file_name});
    // The viewer is modal: the strip, and the bytes it reads, stay as they are while it is open.
    auto* viewer = new PhotoViewer(this, std::move(photos), index, _viewer_area.value_or(QRect()),
                                   [this](int at) { return _fetch_photo_again(at); });
    if (viewer->_photo.isNull()) {
        delete viewer;  // the photo could not be fetched again; the status line says why
        return;
    }
    viewer->show();
    viewer->activateWindow();
    viewer->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace user_export
