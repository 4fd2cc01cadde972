#pragma once
// What the first bytes of a camera's JPEG say about it: how its pixels are to be turned
// (the EXIF Orientation), the small JPEG the camera stored beside them (the thumbnail in
// EXIF's IFD1) and the photo's size. The bytes come from outside, often cut off after the
// first kilobytes: nothing here reads outside them, whatever they hold.

#include <optional>
#include <string_view>

namespace user_export {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct CameraHead {
    // 1 to 8 as EXIF counts: 1 upright, 3 upside down, 6 and 8 turned by a quarter,
    // 2, 4, 5 and 7 the same mirrored. 1 when the bytes state none or another value.
    int orientation = 1;
    // A whole JPEG within the bytes; empty when there is none, it reaches past the bytes,
    // or it does not begin as a JPEG.
    std::string_view thumbnail;
    // The photo's size as its frame header states it, or, when the frame header lies
    // beyond the bytes, as EXIF states it; none when neither is readable.
    std::optional<PixelSize> photo_size;
};

// Reads a JPEG's segments up to its first scan, and of its first EXIF segment (APP1
// "Exif\0\0", a TIFF header "II" or "MM") IFD0's Orientation, IFD1's thumbnail
// (JPEGInterchangeFormat and its length) and the Exif IFD's pixel dimensions.
CameraHead read_camera_head(std::string_view bytes);

// The size a JPEG's frame header (SOF0 to SOF15) states, when it lies within `bytes`.
std::optional<PixelSize> jpeg_frame_size(std::string_view bytes);

}  // namespace user_export
