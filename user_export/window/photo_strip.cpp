/*
 * Shows a project's photos as one horizontally scrolled row of cells under a header with a count.
 * _load_proj_photos empties the model and starts a load; from then on the model's signals drive
 * the widgets, adding or removing cells and setting the count text. A cell made for a decoded
 * photo remembers its index in model_.photos(), and a click passes that index to
 * _open_photo_popup. The viewer opened there gets the whole list and calls back into fetch_again,
 * with an index into the same list, when it needs a photo's bytes anew.
 */
#include "window/photo_strip.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>
#include <vector>

#include "cloud/cancellation.h"
#include "cloud/photo_storage.h"
#include "core/failure_text.h"
#include "window/flat_widgets.h"
#include "window/handler_guard.h"
#include "window/photo_cell.h"
#include "window/photo_viewer.h"
#include "window/service_wait.h"
#include "window/status_bar.h"
#include "window/theme.h"

namespace user_export {

PhotoStrip::PhotoStrip(PhotoStripModel& model, SignedInState& signed_in, StatusBar& status, bool imaging_ok,
                       QWidget* parent)
    : QFrame(parent), model_(model), signed_in_(signed_in), status_(status), imaging_ok_(imaging_ok) {
    setObjectName(QStringLiteral("photo_strip"));
    QVBoxLayout* column = make_bordered(this, BG_PANEL);
    column->addWidget(stripe(this, BORDER, 1));
    column->addWidget(build_header());
    column->addWidget(build_canvas(), 1);
    // Last, because the slots connected here use count_ and cells_, which the two builders above
    // set.
    connect_model();
}

QWidget* PhotoStrip::build_header() {
    QWidget* header = plain_area(this, BG_PANEL);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(0);
    row->addWidget(plain_label(header, QStringLiteral("SCAN-FOTOS"), FG_LABEL, BG_PANEL, ui_font(8, true)));
    count_ = plain_label(header, QString(), FG_SUB, BG_PANEL, UI_FONT());
    count_->setObjectName(QStringLiteral("photo_count"));
    count_->setContentsMargins(8, 0, 8, 0);
    row->addWidget(count_);
    row->addStretch(1);
    return header;
}

QWidget* PhotoStrip::build_canvas() {
    QWidget* area = plain_area(this, BG_PANEL);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(4, 0, 4, 4);
    canvas_ = new QScrollArea(area);
    canvas_->setObjectName(QStringLiteral("photo_canvas"));
    canvas_->setFrameShape(QFrame::NoFrame);
    canvas_->setFocusPolicy(Qt::NoFocus);
    // Shown even when all cells fit, so the height left for the cells does not change once the row
    // grows wider than the strip.
    canvas_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    canvas_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not size cells_ itself; the layout's fixed size constraint below does
    // that.
    canvas_->setWidgetResizable(false);
    canvas_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paint(canvas_->viewport(), BG_CODE);
    cells_ = new QWidget;
    cells_->setObjectName(QStringLiteral("photo_inner"));
    cells_->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(cells_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The frame takes exactly its cells' size, so the scroll range always matches them.
    row->setSizeConstraint(QLayout::SetFixedSize);
    // The scroll area takes ownership of cells_, which was made without a parent. Qt wants the
    // layout to be in place before this call.
    canvas_->setWidget(cells_);
    layout->addWidget(canvas_);
    return area;
}

void PhotoStrip::connect_model() {
    connect(&model_, &PhotoStripModel::cleared, this, &PhotoStrip::remove_cells);
    connect(&model_, &PhotoStripModel::count_changed, this, [this] { count_->setText(model_.count_text()); });
    connect(&model_, &PhotoStripModel::photo_added, this, [this](int index) {
        const StripPhoto& photo = model_.photos()[static_cast<std::size_t>(index)];
        // The thumbnail is kept as a QImage, which worker threads may make; the QPixmap is made
        // only here, for the widget.
        add_cell(photo_cell(cells_, QPixmap::fromImage(photo.thumbnail.value<QImage>()), photo.file_name,
                            [this, index] {
                                guarded("_open_photo_popup", [this, index] { _open_photo_popup(index); });
                            }));
    });
    // Named, not opened: the viewer could not decode it either.
    connect(&model_, &PhotoStripModel::too_large_added, this,
            [this](const QString& file_name) { add_cell(photo_cell(cells_, too_large_thumbnail(), file_name, {})); });
    // The cells stand in their places when the load returns, not only at the next repaint.
    connect(&model_, &PhotoStripModel::load_ended, this, [this] { cells_->layout()->activate(); });
    connect(&model_, &PhotoStripModel::reported, &status_, &StatusBar::show_line);
}

// Deleting a layout item leaves its widget alive, so both are deleted. takeAt(0) returns null once
// the row is empty, which ends the loop.
void PhotoStrip::remove_cells() {
    QLayout* row = cells_->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void PhotoStrip::add_cell(QWidget* cell) {
    cells_->layout()->addWidget(cell);
    cell->show();  // now, not when the event loop next runs: the strip grows while photos arrive
}

void PhotoStrip::_load_proj_photos(const QString& proj_name) {
    cloud::clear_cancel();
    model_.clear();
    model_.set_count_text(QStringLiteral("Lade…"));
    if (!signed_in_.signed_in() || !imaging_ok_) {
        // The old photos are gone by now in either case. Missing libvips is named whether or not
        // the user is signed in; with libvips present, being signed out leaves the count empty.
        model_.set_count_text(imaging_ok_ ? QString() : QStringLiteral("(libvips nicht verfügbar)"));
        return;
    }
    // The window takes input meanwhile: another project, the strip's scroll bar, a photo.
    model_.start_load(signed_in_.shared_session(), proj_name.toStdString());
}

std::optional<std::string> PhotoStrip::fetch_again(int index) {
    // The index is checked against the list as it is now: with 5 photos, 4 passes while 5 and -1
    // give none.
    if (!signed_in_.signed_in() || index < 0 || static_cast<std::size_t>(index) >= model_.photos().size()) {
        return std::nullopt;
    }
    const StripPhoto& photo = model_.photos()[static_cast<std::size_t>(index)];
    cloud::clear_cancel();
    status_.show_text(QStringLiteral("Lade Foto %1…").arg(photo.file_name));
    flush_display();
    try {
        // The work gets its own copy of the object name but only a reference to the session, which
        // must therefore stay alive until while_drawn returns.
        std::string fetched = while_drawn([&session = *signed_in_.session(), name = photo.object_name] {
            return cloud::download_scan_photo(session, name, cloud::kPhotoTimeoutSeconds);
        });
        // Cleared on success only; after a cancel or failure the message set below stays readable.
        status_.clear();
        return fetched;
    } catch (const cloud::Cancelled& e) {
        status_.show_text(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        status_.show_line(status_line(e));
    }
    return std::nullopt;
}

void PhotoStrip::_open_photo_popup(int index) {
    const std::vector<StripPhoto>& photos = model_.photos();
    if (!imaging_ok_ || index < 0 || static_cast<std::size_t>(index) >= photos.size()) return;
    std::vector<ViewerPhoto> shown;
    shown.reserve(photos.size());
    // Every photo is handed over in model order, none skipped, so the viewer's positions are also
    // valid indices for fetch_again.
    for (const StripPhoto& photo : photos) shown.push_back({photo.bytes, photo.file_name});
    // The viewer is modal: the strip, and the bytes it reads, stay as they are while it is open.
    auto* viewer = new PhotoViewer(window(), std::move(shown), index, viewer_area_,
                                   [this](int at) { return fetch_again(at); });
    // The constructor has already tried to load the picture at `index`, so a null one is found
    // before any window appears.
    if (viewer->photo().isNull()) {
        delete viewer;  // the photo could not be fetched again; the status line says why
        return;
    }
    // show() returns at once, so the click handler ends while the viewer is still open; the
    // callback holds `this`, and the strip must outlive its use.
    viewer->show();
    viewer->activateWindow();
    viewer->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace user_export
