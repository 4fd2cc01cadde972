#include "window/photo_viewer.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "window/elided_label.h"
#include "window/photo_decoding.h"
#include "window/theme.h"
#include "window/zoom_view.h"

namespace user_export {
namespace {

// What the window manager adds around the window, about: a title bar and thin borders.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;
constexpr int kMargin = 12;

}  // namespace

PhotoViewer::PhotoViewer(QWidget* owner, std::vector<ViewerPhoto> photos, int index, const QRect& available,
                         FetchPhoto fetch)
    : QDialog(owner), photos_(std::move(photos)), fetch_(std::move(fetch)), available_(available) {
    if (available_.isEmpty()) {
        const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen != nullptr) available_ = screen->availableGeometry();
    }
    build();
    show_photo(index);
}

PhotoViewer::PhotoViewer(QWidget* owner, const QImage& image, const QString& file_name) : QDialog(owner) {
    build();
    photos_.push_back({{}, file_name});
    show_image(image, image.size(), {}, file_name);
}

void PhotoViewer::build() {
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; }").arg(BG_BASE));
    setSizeGripEnabled(true);

    auto* col = new QVBoxLayout(this);
    // The window takes the photo's size plus its frame; the layout must not widen it.
    col->setSizeConstraint(QLayout::SetNoConstraint);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(build_picture(), 1);

    caption_ = new ElidedLabel(QString(), this);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setStyleSheet(colours(BG_BASE, FG_SUB));
    caption_->setFont(ui_font(8));
    caption_->setAlignment(Qt::AlignHCenter);
    caption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(caption_);

    col->addSpacing(4);
    col->addLayout(build_buttons());
    col->addSpacing(12);
    connect_keys();
    connect(zoom_, &ZoomView::zoom_changed, this, &PhotoViewer::update_title);
    setFocusProxy(zoom_);
    setWindowModality(Qt::ApplicationModal);
}

QWidget* PhotoViewer::build_picture() {
    zoom_ = new ZoomView(this);
    zoom_->setObjectName(QStringLiteral("zoom"));
    auto* picture_area = new QWidget(this);
    picture_area->setObjectName(QStringLiteral("picture"));
    paint(picture_area, BG_BASE);
    auto* picture_layout = new QVBoxLayout(picture_area);
    picture_layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    picture_layout->addWidget(zoom_);
    picture_area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return picture_area;
}

QHBoxLayout* PhotoViewer::build_buttons() {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    close_ = new QPushButton(QStringLiteral("Schliessen"), this);
    previous_ = new QPushButton(QStringLiteral("◀"), this);
    previous_->setToolTip(QStringLiteral("Vorheriges Foto (←)"));
    next_ = new QPushButton(QStringLiteral("▶"), this);
    next_->setToolTip(QStringLiteral("Nächstes Foto (→)"));
    for (QPushButton* b : {previous_, close_, next_}) {
        // The keys stay with the photo: the arrows step, they do not move between buttons.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch(1);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(previous_, &QPushButton::clicked, this, [this] { step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { step(1); });
    return row;
}

void PhotoViewer::connect_keys() {
    const auto key = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_Left), [this] { step(-1); });
    key(QKeySequence(Qt::Key_Right), [this] { step(1); });
    key(QKeySequence(Qt::Key_Plus), [this] { zoom_->zoom_by(ZoomView::kStep); });
    key(QKeySequence(Qt::Key_Equal), [this] { zoom_->zoom_by(ZoomView::kStep); });
    key(QKeySequence(Qt::Key_Minus), [this] { zoom_->zoom_by(1.0 / ZoomView::kStep); });
    key(QKeySequence(Qt::Key_0), [this] { zoom_->fit(); });
}

// The largest photo the window shows fitted: 900 × 700, less when the screen's free
// area, minus the window's frame, margins, caption and buttons, is smaller.
QSize PhotoViewer::photo_box() const {
    QSize box(kMaxWidth, kMaxHeight);
    if (available_.isEmpty()) return box;
    const int below = caption_->sizeHint().height() + 4 + close_->sizeHint().height() + 12;
    box.setWidth(std::min(box.width(), available_.width() - kFrameWidth - 2 * kMargin));
    box.setHeight(std::min(box.height(), available_.height() - kFrameHeight - 2 * kMargin - below));
    return box.expandedTo(QSize(32, 32));
}

void PhotoViewer::show_photo(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= photos_.size()) return;
    const ViewerPhoto& photo = photos_[static_cast<std::size_t>(index)];
    std::string fetched;
    std::string_view bytes = photo.bytes;
    if (bytes.empty()) {
        // Not kept by the strip: fetched again, and held only while it is shown.
        std::optional<std::string> got = fetch_ ? fetch_(index) : std::nullopt;
        if (!got || got->empty()) return;
        fetched = std::move(*got);
        bytes = fetched;
    }
    const QSize box = photo_box();
    const auto image = decode_shrunk(bytes, box.width(), box.height());
    if (!image) throw std::runtime_error("Foto " + photo.file_name.toStdString() + " lässt sich nicht dekodieren");
    index_ = index;
    // The zoom view reads the bytes it is given until the next photo: the one fetched
    // before is let go only after the view has moved on.
    std::string previous = std::exchange(fetched_, std::move(fetched));
    if (!fetched_.empty()) bytes = fetched_;
    show_image(*image, photo_size(bytes).value_or(image->size()), bytes, photo.file_name);
}

void PhotoViewer::show_image(const QImage& fitted, const QSize& full_size, std::string_view bytes,
                             const QString& name) {
    name_ = name;
    photo_ = QPixmap::fromImage(fitted);
    caption_->set_full_text(name);
    previous_->setEnabled(index_ > 0);
    next_->setEnabled(static_cast<std::size_t>(index_) + 1 < photos_.size());

    // The photo with its margins, then the caption, the buttons and their spacing: the
    // window fits them all, so no row of the photo is cut off. A caption longer than the
    // photo is wide is cut rather than widening the window.
    const int below = caption_->sizeHint().height() + 4 + close_->sizeHint().height() + 12;
    const int buttons = previous_->sizeHint().width() + close_->sizeHint().width() + next_->sizeHint().width() + 16;
    QSize size(std::max(fitted.width(), buttons) + 2 * kMargin, fitted.height() + 2 * kMargin + below);
    if (!available_.isEmpty()) {
        size = size.boundedTo(available_.size() - QSize(kFrameWidth, kFrameHeight));
    }
    if (available_.isEmpty()) {
        resize(size);
    } else {
        // Centred on the free area, frame included, so that no part lies beyond the screen.
        const QPoint at(available_.left() + kFrameWidth / 2 + (available_.width() - kFrameWidth - size.width()) / 2,
                        available_.top() + kFrameHeight - kFrameWidth / 2 +
                            (available_.height() - kFrameHeight - size.height()) / 2);
        setGeometry(QRect(at, size));
    }
    // The view has its final size only once the layout has run.
    layout()->activate();
    zoom_->set_photo(bytes, full_size, fitted);
    update_title();
}

void PhotoViewer::update_title() {
    // "[*]" in a title is Qt's mark for unsaved changes; doubled, it shows as itself.
    QString title = QString(name_).replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    const long percent = std::lround(zoom_->zoom() * 100);
    setWindowTitle(QStringLiteral("%1 — %2 %").arg(title, QString::number(percent)));
}

void PhotoViewer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace user_export
