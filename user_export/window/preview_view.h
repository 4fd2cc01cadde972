#pragma once
// The read-only view of the export preview. A report of 100 000 points is 100 000 lines:
// the view keeps the text as it is and lays out only the lines it shows, so replacing
// the text costs one pass over it, not a document of laid-out blocks.
//
// It scrolls by whole lines, wraps a line that is wider than the view at the right edge
// (between any two characters) and adds 2 pixels above and below every line. The text
// can be selected with the mouse and copied (Ctrl+C, Ctrl+A, context menu), but not changed.
// One line can be marked (the row of a point picked in the site plan): a band behind it.

#include <QAbstractScrollArea>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QTextLayout;

namespace user_export {

class PreviewView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Extra space above and below every line.
    static constexpr int kLineGap = 2;

    explicit PreviewView(QWidget* parent = nullptr);
    ~PreviewView() override;

    // Replaces the whole text and drops the selection; the view shows the first line.
    void setPlainText(const QString& text);
    const QString& toPlainText() const { return text_; }

    QString selectedText() const;
    void selectAll();
    // Puts the selection on the clipboard; nothing when nothing is selected.
    void copy() const;

    int lineCount() const { return static_cast<int>(starts_.size()); }
    // The height that line `line` takes at the present width, its gaps included.
    int lineHeight(int line);

    // Marks line `line` and scrolls to it: now when the view is shown, or else as soon
    // as it is. A new text takes the mark away.
    void mark_line(std::optional<int> line);
    std::optional<int> marked_line() const { return marked_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QStringView line_text(int line) const;
    // Line `line` laid out at the present width, kept until the width, font or text changes.
    QTextLayout& layout(int line);
    void forget_layouts();
    void update_scroll_range();
    // The text position under a point of the viewport.
    int position_at(const QPoint& point);
    void set_selection(int anchor, int cursor);
    // Brings the marked line into view, a third down from the top, unless it is in view.
    void scroll_to_mark();
    bool line_in_view(int line);

    QString text_;
    std::vector<int> starts_;  // where each line begins in text_
    std::unordered_map<int, std::unique_ptr<QTextLayout>> layouts_;
    int layout_width_ = -1;
    int anchor_ = 0;  // the selection runs from anchor_ to cursor_, either way
    int cursor_ = 0;
    bool selecting_ = false;
    std::optional<int> marked_;
    bool mark_unseen_ = false;  // marked while hidden: scrolled to when shown
};

}  // namespace user_export
