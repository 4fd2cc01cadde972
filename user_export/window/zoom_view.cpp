/*
 * Shows a photo through two values: zoom_, and origin_, the photo point in the view's top left
 * corner. Wheel, mouse and keys end in fit(), set_zoom() or pan_by(), which change these values,
 * then call keep_in_view(), update_detail() and update(). That order matters, because the detail
 * is chosen from the visible region, which depends on the corrected origin. paintEvent() only
 * draws what is ready and decodes nothing.
 */
#include "window/zoom_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "window/photo_decoding.h"
#include "window/theme.h"

namespace user_export {

ZoomView::ZoomView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(32, 32);
}

// Only a view of the bytes is stored. An empty full_size falls back to the size of the fitted
// copy, and update_detail() then never decodes. The old detail belongs to the previous photo and
// is dropped.
void ZoomView::set_photo(std::string_view bytes, const QSize& full_size, const QImage& fitted) {
    bytes_ = bytes;
    full_ = full_size.isEmpty() ? fitted.size() : full_size;
    fitted_image_ = fitted;
    detail_ = QImage();
    detail_region_ = QRectF();
    detail_shrink_ = 0;
    fit();
}

double ZoomView::fit_zoom() const {
    if (full_.isEmpty() || width() <= 0 || height() <= 0) return 1.0;
    // A 4000 x 2000 photo in a 1000 x 800 view gives min(0.25, 0.4, 1) = 0.25; the 1 keeps small
    // photos from being enlarged.
    return std::min({double(width()) / full_.width(), double(height()) / full_.height(), 1.0});
}

QRectF ZoomView::visible_region() const {
    return QRectF(origin_, QSizeF(width() / zoom_, height() / zoom_)).intersected(QRectF(QPointF(), QSizeF(full_)));
}

void ZoomView::fit() {
    fitted_ = true;
    zoom_ = fit_zoom();
    keep_in_view();
    update_detail();
    update();
    Q_EMIT zoom_changed();
}

void ZoomView::zoom_by(double factor, const QPointF& at) { set_zoom(zoom_ * factor, at); }

void ZoomView::actual_size(const QPointF& at) { set_zoom(1.0, at); }

void ZoomView::set_zoom(double zoom, const QPointF& at) {
    const double fitting = fit_zoom();
    zoom = std::clamp(zoom, std::min(fitting, 1.0), kMaxZoom);
    // Steps that end at or below the fitted zoom end on it.
    if (zoom <= fitting + 1e-9) {
        fit();
        return;
    }
    // Must be taken before zoom_ changes. With origin 0, zoom 0.5 and the pointer at 100, the
    // photo point is 200; at zoom 1 the origin becomes 100, which puts 200 under the pointer
    // again.
    const QPointF photo_point = origin_ + at / zoom_;
    fitted_ = false;
    zoom_ = zoom;
    origin_ = photo_point - at / zoom_;
    keep_in_view();
    update_detail();
    update();
    Q_EMIT zoom_changed();
}

void ZoomView::pan_by(const QPointF& delta) {
    if (fitted_) return;
    // Dividing by the zoom turns view pixels into photo pixels; dragging right moves the origin
    // left.
    origin_ -= delta / zoom_;
    keep_in_view();
    update_detail();
    update();
}

// Centres the photo along an axis where it is smaller than the view; elsewhere keeps
// the view on the photo.
void ZoomView::keep_in_view() {
    const double view_w = width() / zoom_;
    const double view_h = height() / zoom_;
    const auto place = [](double origin, double view, double photo) {
        // A view 3200 photo pixels high over a photo of 2000 gives the origin -600, an equal
        // margin on both sides. Taking this case first also keeps the upper bound of the clamp
        // from going negative.
        if (view >= photo) return -(view - photo) / 2;
        return std::clamp(origin, 0.0, photo - view);
    };
    origin_ = QPointF(place(origin_.x(), view_w, full_.width()), place(origin_.y(), view_h, full_.height()));
}

// Chooses between the fitted copy and a decoded part. At zoom 0.3 the shrink becomes 2, since 1/2
// still covers 0.3 but 1/4 does not.
void ZoomView::update_detail() {
    if (bytes_.empty() || fitted_image_.isNull() || full_.isEmpty()) return;
    // The fitted copy serves as long as it has a pixel for every screen pixel.
    const double fitted_scale = double(fitted_image_.width()) / full_.width();
    if (zoom_ <= fitted_scale * 1.001 || fitted_image_.width() >= full_.width()) {
        detail_ = QImage();
        detail_region_ = QRectF();
        detail_shrink_ = 0;
        return;
    }
    // The coarsest shrink-on-load that still gives a pixel per screen pixel.
    int shrink = 1;
    while (shrink < 8 && 1.0 / (shrink * 2) >= zoom_) shrink *= 2;
    const QRectF visible = visible_region();
    if (shrink == detail_shrink_ && detail_region_.contains(visible)) return;
    // Half a view more on each side, so that panning a little decodes nothing.
    const QRectF wanted =
        visible.adjusted(-visible.width() / 2, -visible.height() / 2, visible.width() / 2, visible.height() / 2)
            .intersected(QRectF(QPointF(), QSizeF(full_)));
    // Rounding outwards can pass the photo's edge, hence the second cut. With shrink 4, a left
    // edge of 10 then moves to 8 and the width grows by 2, so the right edge stays.
    const QRect region = wanted.toAlignedRect().intersected(QRect(QPoint(), full_));
    // Aligned to the shrink, so that the decoded part starts on a whole pixel.
    const QRect aligned(region.left() / shrink * shrink, region.top() / shrink * shrink,
                        region.width() + region.left() % shrink, region.height() + region.top() % shrink);
    detail_ = QImage();  // the old one goes before the new one is decoded
    const auto image = decode_region(bytes_, aligned, shrink);
    // Without an image the fitted copy stays on screen, and the cleared region makes the next call
    // try again.
    if (!image) {
        detail_region_ = QRectF();
        detail_shrink_ = 0;
        return;
    }
    detail_ = *image;
    detail_shrink_ = shrink;
    detail_region_ = QRectF(aligned.topLeft(), QSizeF(detail_.width() * shrink, detail_.height() * shrink));
}

void ZoomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(BG_BASE));
    if (fitted_image_.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1.0);
    const auto on_screen = [&](const QRectF& photo_rect) {
        return QRectF((photo_rect.topLeft() - origin_) * zoom_, photo_rect.size() * zoom_);
    };
    // The coarse copy goes first, over the whole photo, so places the detail does not cover are
    // still filled.
    painter.drawImage(on_screen(QRectF(QPointF(), QSizeF(full_))), fitted_image_);
    if (!detail_.isNull()) painter.drawImage(on_screen(detail_region_), detail_);
}

void ZoomView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A fitted photo follows the new size; otherwise the zoom stays and only the origin is
    // corrected.
    if (fitted_) {
        zoom_ = fit_zoom();
        Q_EMIT zoom_changed();
    }
    keep_in_view();
    update_detail();
}

void ZoomView::wheelEvent(QWheelEvent* event) {
    // 120 is one notch of a wheel; touchpads send parts of one.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    // Half a notch gives 1.25^0.5, about 1.118, so two halves make one full step; negative values
    // zoom out.
    zoom_by(std::pow(kStep, notches), event->position());
    event->accept();
}

void ZoomView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !fitted_) {
        dragging_ = true;
        drag_from_ = event->position();
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZoomView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    pan_by(event->position() - drag_from_);
    // Moved along with each event, so the next delta counts from here and not from the press.
    drag_from_ = event->position();
}

void ZoomView::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        unsetCursor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ZoomView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    dragging_ = false;
    unsetCursor();
    // A photo that fits at 100 % has nothing to toggle to and is simply fitted again.
    if (fitted_ && fit_zoom() < 1.0) {
        actual_size(event->position());
    } else {
        fit();
    }
}

void ZoomView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Plus: zoom_by(kStep); return;
        case Qt::Key_Minus: zoom_by(1.0 / kStep); return;
        case Qt::Key_0: fit(); return;
        default: QWidget::keyPressEvent(event);
    }
}

}  // namespace user_export
