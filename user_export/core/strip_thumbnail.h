#pragma once
// Which picture the photo strip shows for a photo: the thumbnail the camera stored in the
// photo's first bytes when it shows the photo as well as the photo itself would, and the
// photo otherwise. Its first bytes cost a strip of forty camera photos a fraction of a
// second where the photos themselves take many seconds on an office line.

#include <cstddef>

#include "core/camera_head.h"

namespace user_export {

// The box each thumbnail of the strip fits in.
inline constexpr int kStripThumbWidth = 130;
inline constexpr int kStripThumbHeight = 97;

// What the strip asks for of each photo first: a camera's EXIF block, its thumbnail
// included, is one JPEG segment of at most 64 KiB right after the start of the file.
inline constexpr std::size_t kStripHeadBytes = std::size_t{64} << 10;

// The size after turning by an EXIF orientation: 5 to 8 swap the sides.
PixelSize turned(PixelSize size, int orientation);

// Shrunk to fit within `box` with its shape kept, never enlarged; at least a pixel a side.
PixelSize fitted(PixelSize size, PixelSize box);

// Whether the camera's thumbnail, turned as the photo is, gives the strip the picture the
// photo would: it fills the strip's box without being enlarged, and, where the photo's
// size is known, has the photo's shape (a camera may pad a wide photo's thumbnail with
// black bars).
bool camera_thumbnail_serves(const CameraHead& head);

}  // namespace user_export
