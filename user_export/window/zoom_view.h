#pragma once
// One photo, fitted into the view or zoomed: the wheel zooms towards the pointer, + / -
// step, 0 fits, a double click toggles between fitted and 100 %, dragging pans.
//
// The fitted view shows a copy shrunk while loading; only when the zoom asks for more
// detail than that copy holds is the visible part decoded again, at the coarsest
// resolution that still serves the zoom, so a very large photo never costs more than
// the part on screen.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QWidget>
#include <string_view>

namespace user_export {

class ZoomView : public QWidget {
    Q_OBJECT

public:
    explicit ZoomView(QWidget* parent = nullptr);

    // `bytes` stay with the caller for as long as the view shows them; `fitted` is the
    // whole photo, shrunk; `full_size` the photo's own size.
    void set_photo(std::string_view bytes, const QSize& full_size, const QImage& fitted);

    // Screen pixels per photo pixel; 1 is 100 %.
    double zoom() const { return zoom_; }
    // The zoom at which the whole photo fits into the view, at most 1.
    double fit_zoom() const;
    bool fitted() const { return fitted_; }
    // The part of the photo in view, in the photo's own pixels.
    QRectF visible_region() const;
    // The detail decoded for the zoomed view: its place in the photo and its image.
    QRectF detail_region() const { return detail_region_; }
    const QImage& detail() const { return detail_; }

    void fit();
    // Multiplies the zoom by `factor`, keeping the photo point under `at` (view pixels) there.
    void zoom_by(double factor, const QPointF& at);
    void zoom_by(double factor) { zoom_by(factor, QPointF(width() / 2.0, height() / 2.0)); }
    // 100 % with the photo point under `at` kept there.
    void actual_size(const QPointF& at);
    // Moves the photo by `delta` view pixels.
    void pan_by(const QPointF& delta);

    static constexpr double kMaxZoom = 8.0;
    static constexpr double kStep = 1.25;

Q_SIGNALS:
    void zoom_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void set_zoom(double zoom, const QPointF& at);
    void keep_in_view();
    void update_detail();

    std::string_view bytes_;
    QSize full_;
    QImage fitted_image_;
    double zoom_ = 1.0;
    bool fitted_ = true;
    QPointF origin_;  // the photo point at the view's top left corner
    QImage detail_;
    QRectF detail_region_;
    int detail_shrink_ = 0;
    bool dragging_ = false;
    QPointF drag_from_;
};

}  // namespace user_export
