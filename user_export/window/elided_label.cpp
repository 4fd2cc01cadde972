#include "window/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextDocument>
#include <algorithm>

namespace user_export {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    // File names come from outside: never read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    set_full_text(text);
}

void ElidedLabel::set_full_text(const QString& text) {
    full_text_ = text;
    // A tooltip guesses rich text as a label does: given as escaped text, it shows the name.
    setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap));
    elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    return {metrics.horizontalAdvance(full_text_) + m.left() + m.right() + 2 * margin(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("W…W")), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) elide();
}

void ElidedLabel::elide() {
    const int room = contentsRect().width() - 2 * margin();
    // QFontMetrics cuts with "…" (U+2026) and keeps the text whole when it fits.
    setText(QFontMetrics(font()).elidedText(full_text_, Qt::ElideMiddle, std::max(room, 0)));
}

}  // namespace user_export
