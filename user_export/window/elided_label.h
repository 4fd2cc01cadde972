#pragma once
// A one-line label that cuts a text too long for its width in the middle, with "…", so
// that both ends stay readable (a file name keeps its extension), and shows the whole
// text as its tooltip (plain text, never read as markup).

#include <QLabel>
#include <QString>

namespace user_export {

class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    void set_full_text(const QString& text);
    const QString& full_text() const { return full_text_; }

    // The whole text's width; the label may be narrower, down to a few characters.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString full_text_;
};

}  // namespace user_export
