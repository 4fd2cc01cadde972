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

void ZoomView::set_photo(std::string_view bytes, const QSize& full_size, const QImage& fitted) {
    _bytes = bytes;
    _full = full_size.isEmpty() ? fitted.size() : full_size;
    _fitted_image = fitted;
    _detail = QImage();
    _detail_region = QRectF();
    _detail_shrink = 0;
    fit();
}

double ZoomView::fit_zoom() const {
    if (_full.isEmpty() || width() <= 0 || height() <= 0) return 1.0;
    return std::min({double(width()) / _full.width(), double(height()) / _full.height(), 1.0});
}

QRectF ZoomView::visible_region() const {
    return QRectF(_origin, QSizeF(width() / _zoom, height() / _zoom)).intersected(QRectF(QPointF(), QSizeF(_full)));
}

void ZoomView::fit() {
    _fitted = true;
    _zoom = fit_zoom();
    keep_in_view();
    update_detail();
    update();
    Q_EMIT zoom_changed();
}

void ZoomView::zoom_by(double factor, const QPointF& at) { set_zoom(_zoom * factor, at); }

void ZoomView::actual_size(const QPointF& at) { set_zoom(1.0, at); }

void ZoomView::set_zoom(double zoom, const QPointF& at) {
    const double fitting = fit_zoom();
    zoom = std::clamp(zoom, std::min(fitting, 1.0), kMaxZoom);
    // Steps that end at or below the fitted zoom end on it.
    if (zoom <= fitting + 1e-9) {
        fit();
        return;
    }
    const QPointF photo_point = _origin + at / _zoom;
    _fitted = false;
    _zoom = zoom;
    _origin = photo_point - at / _zoom;
    keep_in_view();
    update_detail();
    update();
    Q_EMIT zoom_changed();
}

void ZoomView::pan_by(const QPointF& delta) {
    if (_fitted) return;
    _origin -= delta / _zoom;
    keep_in_view();
    update_detail();
    update();
}

// Centres the photo along an axis where it is smaller than the view; elsewhere keeps
// the view on the photo.
void ZoomView::keep_in_view() {
    const double view_w = width() / _zoom;
    const double view_h = height() / _zoom;
    const auto place = [](double origin, double view, double photo) {
        if (view >= photo) return -(view - photo) / 2;
        return std::clamp(origin, 0.0, photo - view);
    };
    _origin = QPointF(place(_origin.x(), view_w, _full.width()), place(_origin.y(), view_h, _full.height()));
}

void ZoomView::update_detail() {
    if (_bytes.empty() || _fitted_image.isNull() || _full.isEmpty()) return;
    // The fitted copy serves as long as it has a pixel for every screen pixel.
    const double fitted_scale = double(_fitted_image.width()) / _full.width();
    if (_zoom <= fitted_scale * 1.001 || _fitted_image.width() >= _full.width()) {
        _detail = QImage();
        _detail_region = QRectF();
        _detail_shrink = 0;
        return;
    }
    // The coarsest shrink-on-load that still gives a pixel per screen pixel.
    int shrink = 1;
    while (shrink < 8 && 1.0 / (shrink * 2) >= _zoom) shrink *= 2;
    const QRectF visible = visible_region();
    if (shrink == _detail_shrink && _detail_region.contains(visible)) return;
    // Half a view more on each side, so that panning a little decodes nothing.
    const QRectF wanted =
        visible.adjusted(-visible.width() / 2, -visible.height() / 2, visible.width() / 2, visible.height() / 2)
            .intersected(QRectF(QPointF(), QSizeF(_full)));
    const QRect region = wanted.toAlignedRect().intersected(QRect(QPoint(), _full));
    // Aligned to the shrink, so that the decoded part starts on a whole pixel.
    const QRect aligned(region.left() / shrink * shrink, region.top() / shrink * shrink,
                        region.width() + region.left() % shrink, region.height() + region.top() % shrink);
    _detail = QImage();  // the old one goes before the new one is decoded
    const auto image = decode_region(_bytes, aligned, shrink);
    if (!image) {
        _detail_region = QRectF();
        _detail_shrink = 0;
        return;
    }
    _detail = *image;
    _detail_shrink = shrink;
    _detail_region = QRectF(aligned.topLeft(), QSizeF(_detail.width() * shrink, _detail.height() * shrink));
}

void ZoomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(BG_BASE));
    if (_fitted_image.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, _zoom < 1.0);
    const auto on_screen = [&](const QRectF& photo_rect) {
        return QRectF((photo_rect.topLeft() - _origin) * _zoom, photo_rect.size() * _zoom);
    };
    painter.drawImage(on_screen(QRectF(QPointF(), QSizeF(_full))), _fitted_image);
    if (!_detail.isNull()) painter.drawImage(on_screen(_detail_region), _detail);
}

void ZoomView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_fitted) {
        _zoom = fit_zoom();
        Q_EMIT zoom_changed();
    }
    keep_in_view();
    update_detail();
}

void ZoomView::wheelEvent(QWheelEvent* event) {
    // 120 is one notch of a wheel; touchpads send parts of one.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    zoom_by(std::pow(kStep, notches), event->position());
    event->accept();
}

void ZoomView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !_fitted) {
        _dragging = true;
        _drag_from = event->position();
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZoomView::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging) return QWidget::mouseMoveEvent(event);
    pan_by(event->position() - _drag_from);
    _drag_from = event->position();
}

void ZoomView::mouseReleaseEvent(QMouseEvent* event) {
    if (_dragging && event->button() == Qt::LeftButton) {
        _dragging = false;
        unsetCursor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ZoomView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    _dragging = false;
    unsetCursor();
    if (_fitted && fit_zoom() < 1.0) {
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
