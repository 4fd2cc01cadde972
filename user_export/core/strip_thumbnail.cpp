/*
 * Judges by sizes alone whether a camera's thumbnail can replace the photo: both are turned by the
 * same orientation, shrunk into the strip's box and compared.
 */
#include "core/strip_thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace user_export {

PixelSize turned(PixelSize size, int orientation) {
    if (orientation >= 5 && orientation <= 8) return {size.height, size.width};
    return size;
}

PixelSize fitted(PixelSize size, PixelSize box) {
    if (size.width <= box.width && size.height <= box.height) return size;
    const double scale = std::min(double(box.width) / size.width, double(box.height) / size.height);
    return {std::max(1, int(std::lround(size.width * scale))), std::max(1, int(std::lround(size.height * scale)))};
}

bool camera_thumbnail_serves(const CameraHead& head) {
    const std::optional<PixelSize> stored = jpeg_frame_size(head.thumbnail);
    if (!stored) return false;
    const PixelSize box{kStripThumbWidth, kStripThumbHeight};
    const PixelSize thumbnail = turned(*stored, head.orientation);
    if (thumbnail.width < box.width && thumbnail.height < box.height) return false;  // it would be enlarged
    if (!head.photo_size) return true;
    // The one pixel allowed below absorbs rounding. Unturned, a 160 by 120 thumbnail fits as 129
    // by 97, but a 6000 by 4000 photo as 130 by 87: heights ten apart, so the photo itself is
    // needed.
    const PixelSize from_thumbnail = fitted(thumbnail, box);
    const PixelSize from_photo = fitted(turned(*head.photo_size, head.orientation), box);
    return std::abs(from_thumbnail.width - from_photo.width) <= 1 &&
           std::abs(from_thumbnail.height - from_photo.height) <= 1;
}

}  // namespace user_export
