#include "window/photo_cell.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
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
            if (open_) open_();
            return;
        }
        QLabel::mousePressEvent(event);
    }

private:
    std::function<void()> open_;
};

}  // namespace

Thumbnail decode_thumbnail(std::string_view bytes) {
    if (std::optional<QImage> image = decode_shrunk(bytes, kThumbWidth, kThumbHeight)) {
        return {QVariant::fromValue(std::move(*image)), false};
    }
    const auto plan = plan_decode(bytes, kThumbWidth, kThumbHeight);
    return {QVariant(), plan && !plan->within_bounds()};
}

QPixmap too_large_thumbnail() {
    QPixmap thumb(kThumbWidth, kThumbHeight);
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
    caption->setFixedWidth(kThumbWidth);
    column->addWidget(caption);

    cell->ensurePolished();  // styled now, not at first paint, which a replaced strip never sees
    return cell;
}

}  // namespace user_export
