/*
 * Builds small widgets coloured through style sheets; a parent, where given, owns and deletes
 * them, as usual in Qt. A bordered frame gets its column first; add_row then finds that column
 * through the frame's layout and appends an area with a horizontal layout for the caller to fill.
 */
#include "window/flat_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "window/theme.h"

namespace user_export {

QVBoxLayout* make_bordered(QFrame* frame, const QString& background) {
    // The name must be set before the style sheet is built, because the selector contains it.
    if (frame->objectName().isEmpty()) frame->setObjectName(QStringLiteral("bordered"));
    frame->setStyleSheet(QStringLiteral("QFrame#%3 { background-color: %1; border: 1px solid %2; }")
                             .arg(background, BORDER, frame->objectName()));
    auto* column = new QVBoxLayout(frame);
    // One pixel on each side keeps the content off the border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    return column;
}

QFrame* bordered_frame(QWidget* parent, const QString& background) {
    auto* frame = new QFrame(parent);
    make_bordered(frame, background);
    return frame;
}

// The cast is unchecked: the frame must already have been through make_bordered, which add_row
// needs too.
QVBoxLayout* column_of(QFrame* frame) { return static_cast<QVBoxLayout*>(frame->layout()); }

QWidget* plain_area(QWidget* parent, const QString& background) {
    auto* area = new QWidget(parent);
    paint(area, background);
    return area;
}

QHBoxLayout* add_row(QFrame* frame, const QString& background, int h, int v) {
    QWidget* area = plain_area(frame, background);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(h, v, h, v);
    column_of(frame)->addWidget(area);
    return row;
}

QFrame* stripe(QWidget* parent, const QString& colour, int height) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(height);
    paint(line, colour);
    return line;
}

QLabel* plain_label(QWidget* parent, const QString& text, const QString& fg, const QString& bg, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(colours(bg, fg));
    label->setFont(font);
    return label;
}

}  // namespace user_export
