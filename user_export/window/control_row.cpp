/*
 * Lays out labels, drop-downs and buttons in one row by hand, without a QLayout, and moves the
 * buttons to a second line when the row gets too narrow. The add_ methods record each item with
 * its wide width and gaps; every resize then runs place_items(), which asks share_width() for the
 * widths and sets geometry and row height. Labels and drop-downs are paired by index, so they must
 * be added in matching order. Drop-downs too narrow for their text paint it shortened.
 */
#include "window/control_row.h"

#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace user_export {
namespace {

// Takes up to `excess` pixels from `widths`, each in proportion to what it can give above
// its floor; returns what is still missing.
template <class Floor>
int shrink(std::vector<int>& widths, Floor floor, int excess) {
    // Floors above the current width count as nothing to give, so no width ever grows here.
    int can_give = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) can_give += std::max(0, widths[i] - floor(i));
    // An excess of zero or less means there is room to spare, and it is returned unchanged. The
    // second test also guards the division below.
    if (excess <= 0 || can_give <= 0) return excess;
    const int taken = std::min(excess, can_give);
    int left = taken;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int give = std::max(0, widths[i] - floor(i));
        // Shares are rounded up and the last item takes what is left, so no pixel is lost to
        // rounding. Widths 100 and 60 with floors of 40 can give 60 and 20; for an excess of 20
        // the first loses (60 * 20 + 79) / 80 = 15 and the last 5, leaving 85 and 55.
        const int cut = i + 1 == widths.size() ? std::min(left, give)
                                               : std::min(left, (give * taken + can_give - 1) / can_give);
        widths[i] -= cut;
        left -= cut;
    }
    return excess - (taken - left);
}

int sum(const std::vector<int>& widths) {
    int total = 0;
    for (int w : widths) total += w;
    return total;
}

}  // namespace

// Measures what the style needs around the text, on an imagined box 1000 pixels wide, so the
// result does not depend on the box's present size. A text field of 970 pixels gives 1000 - 970 +
// 2 = 32.
int ChoiceBox::frame_width() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    constexpr int kProbe = 1000;
    option.rect = QRect(0, 0, kProbe, sizeHint().height());
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Two pixels to spare: text widths are rounded to whole pixels.
    return kProbe - field.width() + 2;
}

int ChoiceBox::width_for_longest_choice() const {
    int longest = 0;
    for (int i = 0; i < count(); ++i) longest = std::max(longest, fontMetrics().horizontalAdvance(itemText(i)));
    return longest + frame_width();
}

int ChoiceBox::width_for_chars(int chars) const { return fontMetrics().averageCharWidth() * chars + frame_width(); }

// Room for one average character and the ellipsis, the narrowest a drop-down gets.
int ChoiceBox::least_width() const {
    const QFontMetrics metrics = fontMetrics();
    return metrics.averageCharWidth() + metrics.horizontalAdvance(QStringLiteral("…")) + frame_width();
}

QString ChoiceBox::shown_text() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
}

void ChoiceBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The shortened text goes into the local option alone; currentText() still returns the full
    // entry.
    option.currentText = shown_text();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

ControlRow::ControlRow(QWidget* parent) : QWidget(parent) {}

void ControlRow::add_label(QLabel* label, int chars) {
    label->setParent(this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int text = label->sizeHint().width();
    // The room is the space between the end of the text and the wanted width, and 0 when the text
    // is longer. It is kept apart because it may shrink, while the text may not.
    labels_.push_back({label, std::max(0, QFontMetrics(label->font()).averageCharWidth() * chars - text)});
}

void ControlRow::add_choice(ChoiceBox* choice, int chars, int before, int after) {
    choice->setParent(this);
    // Measured once, so entries and font must be set before the box is added.
    choices_.push_back({choice, before, std::max(choice->width_for_chars(chars), choice->width_for_longest_choice()),
                        after});
}

void ControlRow::add_button(QPushButton* button, int before, int after) {
    button->setParent(this);
    buttons_.push_back({button, before, after});
}

int ControlRow::tallest_item() const {
    int height = 0;
    for (const Choice& c : choices_) height = std::max(height, c.widget->sizeHint().height());
    for (const Button& b : buttons_) height = std::max(height, b.widget->sizeHint().height());
    for (const Label& l : labels_) height = std::max(height, l.widget->sizeHint().height());
    return height;
}

// Tries one line first, with everything narrowed as far as it goes without cutting an entry, and
// falls back to two lines. Label texts, button widths and the gaps before items never shrink.
ControlRow::Widths ControlRow::share_width(int width) const {
    const int line = width - 2 * kMarginX;
    int labels = 0;
    for (const Label& l : labels_) labels += l.widget->sizeHint().width();
    for (const Choice& c : choices_) labels += c.before;
    int buttons = 0;
    for (const Button& b : buttons_) buttons += b.before + b.widget->sizeHint().width() + b.after;

    const auto at_full_width = [&] {
        Widths w;
        for (const Choice& c : choices_) w.choices.push_back(c.wide);
        for (const Label& l : labels_) w.rooms.push_back(l.room);
        for (const Choice& c : choices_) w.gaps.push_back(c.after);
        return w;
    };
    const auto longest = [&](std::size_t i) { return choices_[i].widget->width_for_longest_choice(); };
    const auto no_room = [](std::size_t) { return 0; };
    const auto least_gap = [&](std::size_t i) { return std::min(choices_[i].after, kLeastGap); };
    // Space is taken in a fixed order: drop-downs down to their longest entry, then the room
    // behind labels, then the gaps after drop-downs.
    const auto give_way = [&](Widths& w, int excess) {
        excess = shrink(w.choices, longest, excess);
        excess = shrink(w.rooms, no_room, excess);
        return shrink(w.gaps, least_gap, excess);
    };

    Widths one_line = at_full_width();
    const int wanted = labels + sum(one_line.choices) + sum(one_line.rooms) + sum(one_line.gaps);
    // For a line of 800, a wanted width of 700 and buttons of 150, 50 pixels must be found. If
    // they can't be, the second attempt starts again from full widths, and with 700 - 800 = -100
    // nothing shrinks at all.
    if (give_way(one_line, wanted + buttons - line) <= 0) return one_line;

    Widths two_lines = at_full_width();
    two_lines.wrapped = true;
    const int excess = give_way(two_lines, wanted - line);
    // Only here, with the buttons already on their own line, do drop-downs go below their longest
    // entry.
    shrink(
        two_lines.choices, [&](std::size_t i) { return choices_[i].widget->least_width(); }, excess);
    return two_lines;
}

void ControlRow::place_items() {
    const Widths widths = share_width(width());
    wrapped_ = widths.wrapped;
    const int line_height = tallest_item();
    const auto centred = [&](QWidget* w, int x, int y, int width) {
        const int h = w->sizeHint().height();
        w->setGeometry(x, y + (line_height - h) / 2, width, h);
    };

    int x = kMarginX;
    int y = kMarginY;
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        // Labels get the full line height and centre their own text; a drop-down without a label
        // is placed all the same.
        if (i < labels_.size()) {
            const int w = labels_[i].widget->sizeHint().width() + widths.rooms[i];
            labels_[i].widget->setGeometry(x, y, w, line_height);
            x += w;
        }
        x += choices_[i].before;
        centred(choices_[i].widget, x, y, widths.choices[i]);
        x += widths.choices[i] + widths.gaps[i];
    }
    if (wrapped_) {
        x = kMarginX;
        y += line_height + kLineGap;
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const Button& b = buttons_[i];
        // The first button of a second line drops its leading gap, so it starts at the left
        // margin.
        if (!(wrapped_ && i == 0)) x += b.before;
        const int w = b.widget->sizeHint().width();
        centred(b.widget, x, y, w);
        x += w + b.after;
    }

    const int height = y + line_height + kMarginY;
    // Setting the height causes another resize. The height follows from the width alone, so the
    // next pass finds it unchanged and stops.
    if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
}

QSize ControlRow::sizeHint() const {
    // At this huge width nothing shrinks or wraps, so the hint is the size of the row on one line.
    const Widths widths = share_width(QWIDGETSIZE_MAX / 2);
    int width = 2 * kMarginX + sum(widths.choices) + sum(widths.rooms) + sum(widths.gaps);
    for (const Label& l : labels_) width += l.widget->sizeHint().width();
    for (const Choice& c : choices_) width += c.before;
    for (const Button& b : buttons_) width += b.before + b.widget->sizeHint().width() + b.after;
    return {width, 2 * kMarginY + tallest_item()};
}

// A width of 0 lets the window become narrower than the row's items, which is what makes wrapping
// possible; the height is the one place_items() last fixed.
QSize ControlRow::minimumSizeHint() const { return {0, minimumHeight()}; }

void ControlRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_items();
}

}  // namespace user_export
