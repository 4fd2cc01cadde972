#pragma once
// One photo in the strip: its thumbnail, which a click opens in the viewer, above its
// name, cut in the middle when it is too long.

#include <QPixmap>
#include <QString>
#include <functional>
#include <string_view>

#include "core/photo_strip_model.h"
#include "core/strip_thumbnail.h"

class QImage;
class QWidget;

namespace user_export {

inline constexpr int kThumbWidth = kStripThumbWidth;
inline constexpr int kThumbHeight = kStripThumbHeight;

// The picture in `bytes` (a photo, or a camera's thumbnail of one) turned as the EXIF
// orientation says and shrunk to fit within kThumbWidth × kThumbHeight, as a QImage; for
// the strip's worker threads.
Thumbnail decode_thumbnail(std::string_view bytes, int orientation);

// `image` turned and mirrored as an EXIF orientation (1 to 8) says a viewer must show it.
QImage turned_upright(const QImage& image, int orientation);

// Stands in for a photo too large to decode, so that it does not vanish without a word.
QPixmap too_large_thumbnail();

// A cell of the strip; `open` (none: the cell opens nothing) runs on a click with the
// first mouse button on the thumbnail.
QWidget* photo_cell(QWidget* parent, const QPixmap& thumbnail, const QString& file_name, std::function<void()> open);

}  // namespace user_export
