/*
 * Shows a long text by addressing it through offsets into one string. setPlainText() records where
 * the lines start; layout() wraps a line when it is first needed and keeps the result, and
 * painting, hit testing, heights and scrolling all go through it. The scroll bar's value is the
 * index of the first line drawn, not a pixel offset, so whatever changes the heights must be
 * followed by update_scroll_range(). The selection and the mark are plain numbers, applied while
 * painting.
 */
#include "window/preview_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "window/theme.h"

namespace user_export {

namespace {

// Laid-out lines kept at most; a screenful is a few dozen.
constexpr std::size_t kKeptLayouts = 1024;
// The marked line's band: the accent, dimmed so that the text stays readable on it.
constexpr int kMarkAlpha = 90;

}  // namespace

PreviewView::PreviewView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, so that the width to wrap at does not depend on whether a bar is needed, which
    // would itself depend on the wrapping.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    // Even an empty text has one line, so lineCount() - 1 is a valid index everywhere below.
    starts_.push_back(0);
}

PreviewView::~PreviewView() = default;

void PreviewView::setPlainText(const QString& text) {
    text_ = text;
    starts_.clear();
    starts_.push_back(0);
    const QStringView view(text_);
    // "a\nbc" gives the starts 0 and 2. A newline at the end adds an empty last line: "a\n" also
    // gives 0 and 2, the second being the text's size.
    for (qsizetype at = view.indexOf(QLatin1Char('\n')); at >= 0; at = view.indexOf(QLatin1Char('\n'), at + 1)) {
        starts_.push_back(static_cast<int>(at + 1));
    }
    anchor_ = cursor_ = 0;
    marked_.reset();
    mark_unseen_ = false;
    // Layouts are kept by line number, so the old text's must go before the range measures the new
    // lines.
    forget_layouts();
    update_scroll_range();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

QString PreviewView::selectedText() const {
    const int from = std::min(anchor_, cursor_);
    return text_.mid(from, std::max(anchor_, cursor_) - from);
}

void PreviewView::selectAll() { set_selection(0, static_cast<int>(text_.size())); }

void PreviewView::copy() const {
    if (anchor_ != cursor_) QApplication::clipboard()->setText(selectedText());
}

QStringView PreviewView::line_text(int line) const {
    const auto index = static_cast<std::size_t>(line);
    const int begin = starts_[index];
    const int end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : static_cast<int>(text_.size());
    return QStringView(text_).mid(begin, end - begin);
}

void PreviewView::forget_layouts() {
    layouts_.clear();
    layout_width_ = viewport()->width();
}

QTextLayout& PreviewView::layout(int line) {
    // Clears all layouts at once, so a reference from an earlier call may dangle after this one:
    // finish with a line's layout before asking for another line or its height.
    if (layout_width_ != viewport()->width() || layouts_.size() > kKeptLayouts) forget_layouts();
    auto& kept = layouts_[line];
    if (!kept) {
        kept = std::make_unique<QTextLayout>(line_text(line).toString(), font(), viewport());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        kept->setTextOption(option);
        kept->setCacheEnabled(true);
        kept->beginLayout();
        qreal y = kLineGap;
        // An empty line still gets one row, which gives it a height and lineHeight() a last row to
        // read.
        for (QTextLine row = kept->createLine(); row.isValid(); row = kept->createLine()) {
            row.setLineWidth(std::max(1, layout_width_));
            row.setPosition(QPointF(0, y));
            y += row.height();
        }
        kept->endLayout();
    }
    return *kept;
}

int PreviewView::lineHeight(int line) {
    const QTextLayout& laid = layout(line);
    const QTextLine last = laid.lineAt(laid.lineCount() - 1);
    // The upper gap is already in the rows' positions. Two rows of 15 pixels lie at 2 and 17 and
    // end at 32; the lower gap makes 34.
    return static_cast<int>(std::ceil(last.y() + last.height())) + kLineGap;
}

void PreviewView::update_scroll_range() {
    // The last page ends with the last line whole: the range stops at the first line of
    // the lines that fill the view from the bottom.
    const int height = viewport()->height();
    int first = lineCount() - 1;
    // With ten lines of 20 pixels and a view of 100, first goes from 9 down to 5: the range is 0
    // to 5 and the page step 5. Only about a screenful at the end is laid out. A last line taller
    // than the view still gets a page of its own.
    int used = lineHeight(first);
    while (first > 0 && used + lineHeight(first - 1) <= height) used += lineHeight(--first);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, first);
    bar->setPageStep(std::max(1, lineCount() - first));
}

void PreviewView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The layouts need no clearing here, as layout() compares the width itself.
    update_scroll_range();
}

void PreviewView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (mark_unseen_) scroll_to_mark();
}

void PreviewView::mark_line(std::optional<int> line) {
    // A line outside the text counts as no mark.
    marked_ = line && *line >= 0 && *line < lineCount() ? line : std::nullopt;
    mark_unseen_ = marked_.has_value();
    // While another page of the stack is shown this is false, and mark_unseen_ stays set for
    // showEvent().
    if (isVisible()) scroll_to_mark();
    viewport()->update();
}

// In view means whole: a line cut off at the bottom does not count, nor does one taller than the
// view.
bool PreviewView::line_in_view(int line) {
    const int first = verticalScrollBar()->value();
    if (line < first) return false;
    // Only the lines of one screen are laid out, however far below the line is.
    int bottom = 0;
    for (int shown = first; shown <= line; ++shown) {
        bottom += lineHeight(shown);
        if (bottom > viewport()->height()) return false;
    }
    return true;
}

void PreviewView::scroll_to_mark() {
    mark_unseen_ = false;
    if (!marked_ || line_in_view(*marked_)) return;
    const int room = viewport()->height() / 3;
    int first = *marked_;
    for (int above = 0; first > 0 && above + lineHeight(first - 1) <= room;) above += lineHeight(--first);
    verticalScrollBar()->setValue(first);
}

void PreviewView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The kept layouts hold the old font's rows, so they go before the range is measured.
        forget_layouts();
        update_scroll_range();
        viewport()->update();
    }
}

// The bar counts lines of differing heights, so its steps are no pixel distance to shift by;
// everything is painted anew.
void PreviewView::scrollContentsBy(int, int) { viewport()->update(); }

void PreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, QColor(BG_CODE));
    painter.setPen(QColor(PREVIEW_TEXT));
    const int from = std::min(anchor_, cursor_);
    const int to = std::max(anchor_, cursor_);
    QTextCharFormat selected;
    selected.setBackground(QColor(ACCENT));
    selected.setForeground(QColor(SELECTED_TEXT));
    QColor mark(ACCENT);
    mark.setAlpha(kMarkAlpha);
    int top = 0;
    for (int line = verticalScrollBar()->value(); line < lineCount() && top < area.height(); ++line) {
        // The band comes first, so that the text and the selection lie over it.
        if (line == marked_) painter.fillRect(QRect(0, top, area.width(), lineHeight(line)), mark);
        QTextLayout& laid = layout(line);
        QList<QTextLayout::FormatRange> ranges;
        const int begin = starts_[static_cast<std::size_t>(line)];
        const int length = static_cast<int>(line_text(line).size());
        if (from < to && from <= begin + length && to > begin) {
            const int start = std::max(from, begin) - begin;
            ranges.push_back({start, std::min(to, begin + length) - begin - start, selected});
        }
        laid.draw(&painter, QPointF(0, top), ranges);
        top += lineHeight(line);
    }
}

int PreviewView::position_at(const QPoint& point) {
    QScrollBar* bar = verticalScrollBar();
    int line = bar->value();
    int top = 0;
    // Above the view, the start of the first line shown; this is what a drag past the top edge
    // selects to.
    if (point.y() < 0) return starts_[static_cast<std::size_t>(line)];
    for (; line < lineCount(); ++line) {
        const int height = lineHeight(line);
        // A point below the text falls to the last line.
        if (point.y() < top + height || line == lineCount() - 1) break;
        top += height;
    }
    QTextLayout& laid = layout(line);
    int row = 0;
    while (row + 1 < laid.lineCount() && point.y() - top >= laid.lineAt(row + 1).y()) ++row;
    const int column = laid.lineAt(row).xToCursor(point.x());
    // Capped at the line's length, so the position does not pass the newline into the next line.
    return starts_[static_cast<std::size_t>(line)] + std::min(column, static_cast<int>(line_text(line).size()));
}

void PreviewView::set_selection(int anchor, int cursor) {
    anchor_ = anchor;
    cursor_ = cursor;
    viewport()->update();
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const int at = position_at(event->position().toPoint());
    // With Shift the old anchor stays and the selection is extended to the click.
    set_selection(event->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
    selecting_ = true;
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_) return;
    const QPoint point = event->position().toPoint();
    // Dragging past an edge scrolls a line at a time.
    QScrollBar* bar = verticalScrollBar();
    // Scrolled before the position is taken, so the selection reaches into the line that has just
    // come into view. The bar stops at its range by itself.
    if (point.y() < 0) bar->setValue(bar->value() - 1);
    if (point.y() >= viewport()->height()) bar->setValue(bar->value() + 1);
    set_selection(anchor_, position_at(point));
}

void PreviewView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    selecting_ = false;
    QClipboard* clipboard = QApplication::clipboard();
    // Only platforms with a separate mouse selection, such as X11, have this clipboard; the
    // ordinary one is left to copy().
    if (anchor_ != cursor_ && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void PreviewView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The word under the pointer: letters, digits and the characters of numbers and IDs.
    const auto in_word = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') ||
               c == QLatin1Char(':');
    };
    // Grows both ways from the click: in "P-12.5 m" a click inside the number selects "P-12.5". A
    // newline is no word character, so the word stays within its line. selecting_ is not set, so
    // moving before the release leaves the word selected.
    const int at = position_at(event->position().toPoint());
    int begin = at;
    int end = at;
    while (begin > 0 && in_word(text_[begin - 1])) --begin;
    while (end < text_.size() && in_word(text_[end])) ++end;
    set_selection(begin, end);
}

void PreviewView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument) {
        // There is no text cursor to move: only the view scrolls, and the selection stays.
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToEndOfDocument) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        // Arrows and page keys scroll.
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void PreviewView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy_action = menu.addAction(QStringLiteral("Kopieren"), this, [this] { copy(); });
    copy_action->setShortcut(QKeySequence::Copy);
    copy_action->setEnabled(anchor_ != cursor_);
    QAction* all_action = menu.addAction(QStringLiteral("Alles auswählen"), this, [this] { selectAll(); });
    all_action->setShortcut(QKeySequence::SelectAll);
    // Runs until the menu closes, so the menu can live on the stack, and whether copying is
    // enabled is decided once, as it opens.
    menu.exec(event->globalPos());
}

}  // namespace user_export
