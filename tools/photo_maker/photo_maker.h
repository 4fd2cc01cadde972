#pragma once
// Generated photos for the demo data, the tests and the benchmarks: JPEGs that look and
// weigh like real scan photos (smooth light, texture and sensor noise), made with libvips.

#include <string>

namespace photo_maker {

// Starts libvips once; false when it cannot.
bool start();

// A JPEG of width × height pixels; `seed` varies the picture. Empty on failure.
std::string make_jpeg(int width, int height, unsigned seed, int quality = 92);

// The thumbnail a camera puts into its JPEGs: about 160 × 120.
inline constexpr int kCameraThumbnailWidth = 160;
inline constexpr int kCameraThumbnailHeight = 120;

// A JPEG as a camera writes it: the pixels as make_jpeg makes them, stored as the sensor
// saw them, and an EXIF block right after the start of the file with the Orientation tag
// (1 to 8: how a viewer must turn the pixels) and a JPEG thumbnail of the picture,
// shrunk to 160 × 120, in IFD1, all within the first 64 KiB. Empty on failure.
std::string make_camera_jpeg(int width, int height, unsigned seed, int orientation, int quality = 92);

}  // namespace photo_maker
