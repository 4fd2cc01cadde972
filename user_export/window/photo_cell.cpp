/*
 * Turns encoded photo bytes into an upright thumbnail and builds the cell that shows it above its
 * file name. decode_thumbnail yields either an image or a flag for a picture beyond the decoding
 * bounds, for which too_large_thumbnail draws a placeholder. photo_cell takes a finished pixmap
 * and a callback, which a left click on the picture runs.
 */
#include "window/photo_cell.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariant>
#include <utility>

#include "window/elided_label.h"
#include "window/photo_decoding.h"
#include "window/theme.h"

namespace user_export {
namespace {

class Thumb : public QLabel {
public:
    Thumb(QWidget* parent, std::function<void()> open) : QLabel(parent), open_(std::move(open)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            // A left click stops here; other buttons get QLabel's usual handling. An empty
            // callback is skipped, since calling it would throw.
            if (open_) open_();
            return;
        }
        QLabel::mousePressEvent(event);
    }

private:
    std::function<void()> open_;
};

}  // namespace

Thumbnail decode_thumbnail(std::string_view bytes, int orientation) {
    // Turned by a quarter, the picture's sides swap: it is fitted to the box turned alike.
    const PixelSize box = turned({kThumbWidth, kThumbHeight}, orientation);
    // Shrinking comes before turning, so the full-size picture is never rotated here.
    if (std::optional<QImage> image = decode_shrunk(bytes, box.width, box.height)) {
        return {QVariant::fromValue(turned_upright(*image, orientation)), false};
    }
    // Reached only when decoding failed: the flag is set if a plan could be made but exceeds the
    // bounds. Without a plan it stays false, so the two failures can be told apart.
    const auto plan = plan_decode(bytes, box.width, box.height);
    return {QVariant(), plan && !plan->within_bounds()};
}

QImage turned_upright(const QImage& image, int orientation) {
    // A positive angle turns clockwise on the screen.
    const auto quarter = [&](int turns) { return image.transformed(QTransform().rotate(90 * turns)); };
    // Orientation 1 and unknown values return the image as it is.
    switch (orientation) {
        case 2: return image.mirrored(true, false);
        case 3: return image.mirrored(true, true);
        case 4: return image.mirrored(false, true);
        // In an image h pixels high, the quarter turn takes pixel (x, y) to (h-1-y, x), and the
        // left-right mirror takes that to (y, x).
        case 5: return quarter(1).mirrored(true, false);  // rows become columns
        case 6: return quarter(1);
        case 7: return quarter(1).mirrored(false, true);
        case 8: return quarter(3);
        default: return image;
    }
}

QPixmap too_large_thumbnail() {
    QPixmap thumb(kThumbWidth, kThumbHeight);
    // A new pixmap's content is undefined until it is filled.
    thumb.fill(QColor(BG_PANEL));
    QPainter painter(&thumb);
    painter.setPen(QColor(FG_SUB));
    painter.setFont(ui_font(8));
    painter.drawText(thumb.rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("Zu groß zum Anzeigen"));
    return thumb;
}

QWidget* photo_cell(QWidget* parent, const QPixmap& thumbnail, const QString& file_name, std::function<void()> open) {
    auto* cell = new QWidget(parent);
    paint(cell, BG_CODE);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(0);

    auto* picture = new Thumb(cell, std::move(open));
    picture->setPixmap(thumbnail);
    picture->setCursor(Qt::PointingHandCursor);
    picture->setStyleSheet(colours(BG_CODE));
    column->addWidget(picture);

    auto* caption = new ElidedLabel(file_name, cell);
    caption->setStyleSheet(colours(BG_CODE, FG_SUB));
    caption->setFont(ui_font(7));
    // The label's size hint is the width of the whole name; the fixed width makes a long name get
    // cut instead of widening the cell.
    caption->setFixedWidth(kThumbWidth);
    column->addWidget(caption);

    cell->ensurePolished();  // styled now, not at first paint, which a replaced strip never sees
    return cell;
}

}  // namespace user_export
