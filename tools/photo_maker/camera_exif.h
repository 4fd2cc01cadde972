#pragma once
// The EXIF block a camera writes into its JPEGs, built by hand because libvips writes no
// EXIF thumbnail: an APP1 segment with a TIFF header, IFD0 (Orientation and a pointer to
// the Exif IFD), the Exif IFD (the pixel dimensions) and IFD1 with a JPEG thumbnail
// (JPEGInterchangeFormat and JPEGInterchangeFormatLength), little-endian as many cameras
// write it.

#include <string>

namespace photo_maker {

struct CameraExif {
    int orientation = 1;  // 1 to 8, EXIF tag 0x0112
    int width = 0;        // of the main image
    int height = 0;
    std::string thumbnail;  // a whole JPEG
};

// The APP1 segment, marker and length included; empty when it would not fit one segment
// (64 KiB) or the orientation is not 1 to 8.
std::string exif_segment(const CameraExif& exif);

// `jpeg` with `segment` right after its start-of-image marker, in place of a JFIF APP0
// segment there (cameras write none). Empty when `jpeg` does not begin with one.
std::string with_segment_after_soi(const std::string& jpeg, const std::string& segment);

}  // namespace photo_maker
