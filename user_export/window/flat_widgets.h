#pragma once
// The pieces every part of the window is built from, in the one flat, dark look: frames
// with a 1-pixel border, plain areas, accent stripes and labels that show plain text.

#include <QFont>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace user_export {

// Gives `frame` the background and a 1-pixel border in BORDER, and a column that stacks
// its content inside the border. The frame's object name selects it alone, not the
// frames inside it; a frame without one is named "bordered".
QVBoxLayout* make_bordered(QFrame* frame, const QString& background);
QFrame* bordered_frame(QWidget* parent, const QString& background);
// The column of a frame made by make_bordered.
QVBoxLayout* column_of(QFrame* frame);

// A widget that paints only its own background.
QWidget* plain_area(QWidget* parent, const QString& background);

// A row in `background` at the bottom of the frame's column, with margins h/v.
QHBoxLayout* add_row(QFrame* frame, const QString& background, int h, int v);

// A line across the frame, `height` pixels high.
QFrame* stripe(QWidget* parent, const QString& colour, int height);

// A label that shows its text as plain text, never as markup: labels show names and
// messages from outside.
QLabel* plain_label(QWidget* parent, const QString& text, const QString& fg, const QString& bg, const QFont& font);

}  // namespace user_export
