#pragma once
// The modal window that shows the strip's photos one at a time: fitted into at most
// 900 × 700 and into the screen, zoomed and panned in its ZoomView, stepped with ← / →.

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QHBoxLayout;
class QPushButton;

namespace user_export {

class ElidedLabel;
class ZoomView;

// One photo as the viewer reads it; the bytes stay with the caller while the viewer is open.
// Empty bytes: the caller did not keep the photo, and the viewer's fetch brings it.
struct ViewerPhoto {
    std::string_view bytes;
    QString file_name;
};

// Brings the photo at an index whose bytes the caller did not keep; none when it could not
// (the caller has said why).
using FetchPhoto = std::function<std::optional<std::string>(int index)>;

class PhotoViewer : public QDialog {
    Q_OBJECT

public:
    // Shows photos[index]; `available` is the screen area the window must stay within
    // (empty: that of the owner's screen). Throws when the photo does not decode.
    PhotoViewer(QWidget* owner, std::vector<ViewerPhoto> photos, int index, const QRect& available = {},
                FetchPhoto fetch = {});
    // One photo already decoded, without zoom beyond its pixels.
    PhotoViewer(QWidget* owner, const QImage& image, const QString& file_name);

    void show_photo(int index);
    void step(int by) { show_photo(index_ + by); }
    int index() const { return index_; }
    ZoomView* zoom_view() const { return zoom_; }

    // The photo as fitted into the window; null when it could not be brought.
    const QPixmap& photo() const { return photo_; }

    static constexpr int kMaxWidth = 900;
    static constexpr int kMaxHeight = 700;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    QWidget* build_picture();
    QHBoxLayout* build_buttons();
    void connect_keys();
    void show_image(const QImage& fitted, const QSize& full_size, std::string_view bytes, const QString& name);
    void update_title();
    QSize photo_box() const;

    QPixmap photo_;  // released with the viewer
    std::vector<ViewerPhoto> photos_;
    FetchPhoto fetch_;
    std::string fetched_;  // the photo shown, when it was fetched for the viewer alone
    int index_ = 0;
    QRect available_;
    QString name_;
    ZoomView* zoom_ = nullptr;
    ElidedLabel* caption_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace user_export
