#pragma once
// Generated photos for the demo data, the tests and the benchmarks: JPEGs that look and
// weigh like real scan photos (smooth light, texture and sensor noise), made with libvips.

#include <string>

namespace photo_maker {

// Starts libvips once; false when it cannot.
bool start();

// A JPEG of width × height pixels; `seed` varies the picture. Empty on failure.
std::string make_jpeg(int width, int height, unsigned seed, int quality = 92);

}  // namespace photo_maker
