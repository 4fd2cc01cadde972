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
    int can_give = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) can_give += std::max(0, widths[i] - floor(i));
    if (excess <= 0 || can_give <= 0) return excess;
    const int taken = std::min(excess, can_give);
    int left = taken;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int give = std::max(0, widths[i] - floor(i));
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

int ChoiceBox::_frame_width() const {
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
    return longest + _frame_width();
}

int ChoiceBox::width_for_chars(int chars) const { return fontMetrics().averageCharWidth() * chars + _frame_width(); }

int ChoiceBox::least_width() const {
    const QFontMetrics metrics = fontMetrics();
    return metrics.averageCharWidth() + metrics.horizontalAdvance(QStringLiteral("…")) + _frame_width();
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
    option.currentText = shown_text();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

ControlRow::ControlRow(QWidget* parent) : QWidget(parent) {}

void ControlRow::add_label(QLabel* label, int chars) {
    label->setParent(this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int text = label->sizeHint().width();
    _labels.push_back({label, std::max(0, QFontMetrics(label->font()).averageCharWidth() * chars - text)});
}

void ControlRow::add_choice(ChoiceBox* choice, int chars, int before, int after) {
    choice->setParent(this);
    _choices.push_back({choice, before, std::max(choice->width_for_chars(chars), choice->width_for_longest_choice()),
                        after});
}

void ControlRow::add_button(QPushButton* button, int before, int after) {
    button->setParent(this);
    _buttons.push_back({button, before, after});
}

int ControlRow::_line_height() const {
    int height = 0;
    for (const Choice& c : _choices) height = std::max(height, c.widget->sizeHint().height());
    for (const Button& b : _buttons) height = std::max(height, b.widget->sizeHint().height());
    for (const Label& l : _labels) height = std::max(height, l.widget->sizeHint().height());
    return height;
}

ControlRow::Widths ControlRow::_share(int width) const {
    const int line = width - 2 * kMarginX;
    int labels = 0;
    for (const Label& l : _labels) labels += l.widget->sizeHint().width();
    for (const Choice& c : _choices) labels += c.before;
    int buttons = 0;
    for (const Button& b : _buttons) buttons += b.before + b.widget->sizeHint().width() + b.after;

    const auto at_full_width = [&] {
        Widths w;
        for (const Choice& c : _choices) w.choices.push_back(c.wide);
        for (const Label& l : _labels) w.rooms.push_back(l.room);
        for (const Choice& c : _choices) w.gaps.push_back(c.after);
        return w;
    };
    const auto longest = [&](std::size_t i) { return _choices[i].widget->width_for_longest_choice(); };
    const auto no_room = [](std::size_t) { return 0; };
    const auto least_gap = [&](std::size_t i) { return std::min(_choices[i].after, kLeastGap); };
    const auto give_way = [&](Widths& w, int excess) {
        excess = shrink(w.choices, longest, excess);
        excess = shrink(w.rooms, no_room, excess);
        return shrink(w.gaps, least_gap, excess);
    };

    Widths one_line = at_full_width();
    const int wanted = labels + sum(one_line.choices) + sum(one_line.rooms) + sum(one_line.gaps);
    if (give_way(one_line, wanted + buttons - line) <= 0) return one_line;

    Widths two_lines = at_full_width();
    two_lines.wrapped = true;
    const int excess = give_way(two_lines, wanted - line);
    shrink(
        two_lines.choices, [&](std::size_t i) { return _choices[i].widget->least_width(); }, excess);
    return two_lines;
}

void ControlRow::_place() {
    const Widths widths = _share(width());
    _wrapped = widths.wrapped;
    const int line_height = _line_height();
    const auto centred = [&](QWidget* w, int x, int y, int width) {
        const int h = w->sizeHint().height();
        w->setGeometry(x, y + (line_height - h) / 2, width, h);
    };

    int x = kMarginX;
    int y = kMarginY;
    for (std::size_t i = 0; i < _choices.size(); ++i) {
        if (i < _labels.size()) {
            const int w = _labels[i].widget->sizeHint().width() + widths.rooms[i];
            _labels[i].widget->setGeometry(x, y, w, line_height);
            x += w;
        }
        x += _choices[i].before;
        centred(_choices[i].widget, x, y, widths.choices[i]);
        x += widths.choices[i] + widths.gaps[i];
    }
    if (_wrapped) {
        x = kMarginX;
        y += line_height + kLineGap;
    }
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
        const Button& b = _buttons[i];
        if (!(_wrapped && i == 0)) x += b.before;
        const int w = b.widget->sizeHint().width();
        centred(b.widget, x, y, w);
        x += w + b.after;
    }

    const int height = y + line_height + kMarginY;
    if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
}

QSize ControlRow::sizeHint() const {
    const Widths widths = _share(QWIDGETSIZE_MAX / 2);
    int width = 2 * kMarginX + sum(widths.choices) + sum(widths.rooms) + sum(widths.gaps);
    for (const Label& l : _labels) width += l.widget->sizeHint().width();
    for (const Choice& c : _choices) width += c.before;
    for (const Button& b : _buttons) width += b.before + b.widget->sizeHint().width() + b.after;
    return {width, 2 * kMarginY + _line_height()};
}

QSize ControlRow::minimumSizeHint() const { return {0, minimumHeight()}; }

void ControlRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place();
}

}  // namespace user_export
