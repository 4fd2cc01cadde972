#pragma once
// The strip of thumbnails below the preview: "SCAN-FOTOS", the count, and the cells of a
// PhotoStripModel from left to right in a horizontally scrolling canvas. A click on a
// thumbnail opens the viewer.

#include <QFrame>
#include <QRect>
#include <QString>
#include <optional>
#include <string>

#include "core/photo_strip_model.h"
#include "core/signed_in_state.h"

class QLabel;
class QScrollArea;

namespace user_export {

class StatusBar;

class PhotoStrip : public QFrame {
    Q_OBJECT

public:
    // Without image decoding the strip says so and loads nothing.
    PhotoStrip(PhotoStripModel& model, SignedInState& signed_in, StatusBar& status, bool imaging_ok, QWidget* parent);

    // Loads the photos of the project (its name as listed, blanks included) in place of
    // the strip's, on a thread of its own: returns at once, and the cells come as the
    // photos arrive (PhotoStripModel::loading() says until when).
    void _load_proj_photos(const QString& proj_name);
    // Opens the viewer on the strip's photo at `index`; nothing for an index outside the
    // strip or without image decoding.
    void _open_photo_popup(int index);

    // The screen area the viewer keeps within; the empty rectangle: the window's screen's.
    void set_viewer_area(const QRect& area) { viewer_area_ = area; }

private:
    QWidget* build_header();
    QWidget* build_canvas();
    void connect_model();
    void remove_cells();
    void add_cell(QWidget* cell);
    // A photo the strip did not keep, fetched again for the viewer; none when that failed
    // or was cancelled, which the status line then says.
    std::optional<std::string> fetch_again(int index);

    PhotoStripModel& model_;
    SignedInState& signed_in_;
    StatusBar& status_;
    bool imaging_ok_ = false;
    QRect viewer_area_;
    QLabel* count_ = nullptr;
    QScrollArea* canvas_ = nullptr;
    QWidget* cells_ = nullptr;
};

}  // namespace user_export
