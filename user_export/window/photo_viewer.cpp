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
    : QDialog(owner), _photos(std::move(photos)), _fetch(std::move(fetch)), _available(available) {
    if (_available.isEmpty()) {
        const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen != nullptr) _available = screen->availableGeometry();
    }
    build();
    show_photo(index);
}

PhotoViewer::PhotoViewer(QWidget* owner, const QImage& image, const QString& file_name) : QDialog(owner) {
    build();
    _photos.push_back({{}, file_name});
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

    _zoom = new ZoomView(this);
    _zoom->setObjectName(QStringLiteral("zoom"));
    auto* picture_area = new QWidget(this);
    picture_area->setObjectName(QStringLiteral("picture"));
    paint(picture_area, BG_BASE);
    auto* picture_layout = new QVBoxLayout(picture_area);
    picture_layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    picture_layout->addWidget(_zoom);
    picture_area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    col->addWidget(picture_area, 1);

    _caption = new ElidedLabel(QString(), this);
    _caption->setObjectName(QStringLiteral("caption"));
    _caption->setStyleSheet(colours(BG_BASE, FG_SUB));
    _caption->setFont(ui_font(8));
    _caption->setAlignment(Qt::AlignHCenter);
    _caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(_caption);

    col->addSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    _close = new QPushButton(QStringLiteral("Schliessen"), this);
    _previous = new QPushButton(QStringLiteral("◀"), this);
    _previous->setToolTip(QStringLiteral("Vorheriges Foto (←)"));
    _next = new QPushButton(QStringLiteral("▶"), this);
    _next->setToolTip(QStringLiteral("Nächstes Foto (→)"));
    for (QPushButton* b : {_previous, _close, _next}) {
        // The keys stay with the photo: the arrows step, they do not move between buttons.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch(1);
    col->addLayout(row);
    col->addSpacing(12);
    connect(_close, &QPushButton::clicked, this, &QWidget::close);
    connect(_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(_next, &QPushButton::clicked, this, [this] { step(1); });

    const auto key = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_Left), [this] { step(-1); });
    key(QKeySequence(Qt::Key_Right), [this] { step(1); });
    key(QKeySequence(Qt::Key_Plus), [this] { _zoom->zoom_by(ZoomView::kStep); });
    key(QKeySequence(Qt::Key_Equal), [this] { _zoom->zoom_by(ZoomView::kStep); });
    key(QKeySequence(Qt::Key_Minus), [this] { _zoom->zoom_by(1.0 / ZoomView::kStep); });
    key(QKeySequence(Qt::Key_0), [this] { _zoom->fit(); });
    connect(_zoom, &ZoomView::zoom_changed, this, &PhotoViewer::update_title);
    setFocusProxy(_zoom);
    setWindowModality(Qt::ApplicationModal);
}

// The largest photo the window shows fitted: 900 × 700, less when the screen's free
// area, minus the window's frame, margins, caption and buttons, is smaller.
QSize PhotoViewer::photo_box() const {
    QSize box(kMaxWidth, kMaxHeight);
    if (_available.isEmpty()) return box;
    const int below = _caption->sizeHint().height() + 4 + _close->sizeHint().height() + 12;
    box.setWidth(std::min(box.width(), _available.width() - kFrameWidth - 2 * kMargin));
    box.setHeight(std::min(box.height(), _available.height() - kFrameHeight - 2 * kMargin - below));
    return box.expandedTo(QSize(32, 32));
}

void PhotoViewer::show_photo(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _photos.size()) return;
    const ViewerPhoto& photo = _photos[static_cast<std::size_t>(index)];
    std::string fetched;
    std::string_view bytes = photo.bytes;
    if (bytes.empty()) {
        // Not kept by the strip: fetched again, and held only while it is shown.
        std::optional<std::string> got = _fetch ? _fetch(index) : std::nullopt;
        if (!got || got->empty()) return;
        fetched = std::move(*got);
        bytes = fetched;
    }
    const QSize box = photo_box();
    const auto image = decode_shrunk(bytes, box.width(), box.height());
    if (!image) throw std::runtime_error("Foto " + photo.file_name.toStdString() + " lässt sich nicht dekodieren");
    _index = index;
    // The zoom view reads the bytes it is given until the next photo: the one fetched
    // before is let go only after the view has moved on.
    std::string previous = std::exchange(_fetched, std::move(fetched));
    if (!_fetched.empty()) bytes = _fetched;
    show_image(*image, photo_size(bytes).value_or(image->size()), bytes, photo.file_name);
}

void PhotoViewer::show_image(const QImage& fitted, const QSize& full_size, std::string_view bytes,
                             const QString& name) {
    _name = name;
    _photo = QPixmap::fromImage(fitted);
    _caption->set_full_text(name);
    _previous->setEnabled(_index > 0);
    _next->setEnabled(static_cast<std::size_t>(_index) + 1 < _photos.size());

    // The photo with its margins, then the caption, the buttons and their spacing: the
    // window fits them all, so no row of the photo is cut off. A caption longer than the
    // photo is wide is cut rather than widening the window.
    const int below = _caption->sizeHint().height() + 4 + _close->sizeHint().height() + 12;
    const int buttons = _previous->sizeHint().width() + _close->sizeHint().width() + _next->sizeHint().width() + 16;
    QSize size(std::max(fitted.width(), buttons) + 2 * kMargin, fitted.height() + 2 * kMargin + below);
    if (!_available.isEmpty()) {
        size = size.boundedTo(_available.size() - QSize(kFrameWidth, kFrameHeight));
    }
    if (_available.isEmpty()) {
        resize(size);
    } else {
        // Centred on the free area, frame included, so that no part lies beyond the screen.
        const QPoint at(_available.left() + kFrameWidth / 2 + (_available.width() - kFrameWidth - size.width()) / 2,
                        _available.top() + kFrameHeight - kFrameWidth / 2 +
                            (_available.height() - kFrameHeight - size.height()) / 2);
        setGeometry(QRect(at, size));
    }
    // The view has its final size only once the layout has run.
    layout()->activate();
    _zoom->set_photo(bytes, full_size, fitted);
    update_title();
}

void PhotoViewer::update_title() {
    // "[*]" in a title is Qt's mark for unsaved changes; doubled, it shows as itself.
    QString title = QString(_name).replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    const long percent = std::lround(_zoom->zoom() * 100);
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
