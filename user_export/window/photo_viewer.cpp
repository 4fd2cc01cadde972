#include "window/photo_viewer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "window/theme.h"

namespace user_export {

PhotoViewer::PhotoViewer(QWidget* owner, const QImage& image, const QString& file_name)
    : QDialog(owner), _photo(QPixmap::fromImage(image)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // "[*]" in a title is Qt's mark for unsaved changes; doubled, it shows as itself.
    setWindowTitle(QString(file_name).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; }").arg(BG_BASE));
    setSizeGripEnabled(true);

    auto* col = new QVBoxLayout(this);
    // The window takes the photo's size plus its frame; the layout must not widen it.
    col->setSizeConstraint(QLayout::SetNoConstraint);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(_photo);
    picture->setStyleSheet(colours(BG_BASE));
    picture->setAlignment(Qt::AlignCenter);
    picture->setContentsMargins(12, 12, 12, 12);
    picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    col->addWidget(picture, 1);

    auto* caption = new QLabel(file_name, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(colours(BG_BASE, FG_SUB));
    caption->setFont(ui_font(8));
    caption->setAlignment(Qt::AlignHCenter);
    col->addWidget(caption);

    col->addSpacing(4);
    auto* close_button = new QPushButton(QStringLiteral("Schliessen"), this);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    col->addWidget(close_button, 0, Qt::AlignHCenter);
    col->addSpacing(12);

    // The photo with its 12-pixel margins, then the caption, the button and their
    // spacing: the window fits them all, so no row of the photo is cut off.
    const int below = caption->sizeHint().height() + 4 + close_button->sizeHint().height() + 12;
    const int width = std::max({image.width(), caption->sizeHint().width(), close_button->sizeHint().width()}) + 24;
    resize(width, image.height() + 24 + below);
    setWindowModality(Qt::ApplicationModal);
}

void PhotoViewer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace user_export
