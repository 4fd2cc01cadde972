#pragma once
// The control row of the main screen: three labelled drop-downs, then the buttons, each
// item at its natural width from the left.
//
// When the row is narrower than its items need, what gives way does so in this order, so
// that nothing overlaps, every label and button stays whole, and the drop-downs show
// their choices for as long as there is any room for them:
//   1. the drop-downs, from their character widths down to their longest choice;
//   2. the blank part of the labels, down to the label's text;
//   3. the gaps after the drop-downs, down to 6 pixels;
//   4. the buttons move to a second line below the labels;
//   5. the drop-downs again, cutting their shown choice with "…", down to one character.

#include <QComboBox>
#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

namespace user_export {

// A drop-down that cuts its shown choice with "…" when it is narrower than the choice,
// instead of clipping it to a letter or nothing.
class ChoiceBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // The width of `chars` average characters beside the arrow.
    int width_for_chars(int chars) const;
    // The width at which its longest choice shows whole.
    int width_for_longest_choice() const;
    // The width at which it shows one character and "…".
    int least_width() const;
    // The current choice as drawn at the present width: whole, or cut with "…".
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int frame_width() const;  // everything but the text: padding, border, arrow
};

class ControlRow : public QWidget {
public:
    explicit ControlRow(QWidget* parent);

    // A control label as wide as `chars` average characters, or its text if wider.
    void add_label(QLabel* label, int chars);
    // A drop-down `chars` average characters wide, `before` pixels after the label and
    // `after` pixels before the next item.
    void add_choice(ChoiceBox* choice, int chars, int before, int after);
    void add_button(QPushButton* button, int before, int after);

    // True while the buttons stand on a line of their own.
    bool buttons_wrapped() const { return wrapped_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kMarginX = 14;
    static constexpr int kMarginY = 10;
    static constexpr int kLineGap = 8;
    static constexpr int kLeastGap = 6;

    struct Label {
        QLabel* widget;
        int room;  // blank space after the text, up to the label's character width
    };
    struct Choice {
        ChoiceBox* widget;
        int before;
        int wide;  // its character width, or its longest choice when wider
        int after;
    };
    struct Button {
        QPushButton* widget;
        int before;
        int after;
    };
    // One way of sharing the row's width: the widths that give way.
    struct Widths {
        std::vector<int> choices;
        std::vector<int> rooms;
        std::vector<int> gaps;
        bool wrapped = false;
    };

    Widths share_width(int width) const;
    int tallest_item() const;
    void place_items();

    std::vector<Label> labels_;  // label i stands before choice i
    std::vector<Choice> choices_;
    std::vector<Button> buttons_;
    bool wrapped_ = false;
};

}  // namespace user_export
