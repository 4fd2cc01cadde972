#include "window/elided_text.h"

#include <QFontMetrics>

namespace user_export {

namespace {

// The UTF-16 index after `code_points` code points of `text`, or -1 when it has fewer.
int index_after(const QString& text, int code_points) {
    int i = 0;
    for (int n = 0; n < code_points; ++n) {
        if (i >= text.size()) return -1;
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    }
    return i;
}

}  // namespace

QString elided_characters(const QString& text, int max_characters) {
    if (max_characters < 1) return QString();
    const int whole = index_after(text, max_characters);
    if (whole < 0 || whole == text.size()) return text;
    return text.left(index_after(text, max_characters - 1)) + QStringLiteral("…");
}

QString elided_lines(const QString& text, const QFont& font, int width, int max_lines) {
    if (max_lines < 1 || width < 1) return QString();
    const QFontMetrics metrics(font);
    // Wrapped as a label with word wrap does it.
    const auto fits = [&](const QString& candidate) {
        const QRect box = metrics.boundingRect(QRect(0, 0, width, 1 << 24), Qt::TextWordWrap, candidate);
        return box.height() <= max_lines * metrics.lineSpacing();
    };
    // A word longer than a line is not wrapped but cut off at the label's edge: the
    // characters are bounded as well, far above what the lines hold of ordinary text.
    const QString bounded = elided_characters(text, 100 * max_lines);
    if (bounded != text && fits(bounded)) return bounded;
    if (fits(text)) return text;
    // The longest beginning that fits with the "…".
    int low = 0;
    int high = text.size();
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(text.left(middle) + QStringLiteral("…"))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    if (low > 0 && text.at(low - 1).isHighSurrogate()) --low;  // never half a character
    return text.left(low) + QStringLiteral("…");
}

}  // namespace user_export
