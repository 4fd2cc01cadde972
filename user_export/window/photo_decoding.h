#pragma once
// Decoding downloaded photos with libvips: shrink-on-load, Lanczos, never enlarged.

#include <QImage>
#include <optional>
#include <string_view>

namespace user_export {

// Starts libvips, restricts it to its well-kept loaders (the bytes come from outside)
// and tells whether a JPEG loader is present. False when anything is missing.
bool probe_image_decoding(const char* argv0);

// Photos with more pixels are not decoded. Their header alone, a few bytes, can claim any
// size, and most loaders decode every claimed pixel before shrinking: a GIF of 95 bytes
// claiming 29236 × 25444 took 23 s and 3 GB. A 4000 × 3000 scan photo has 12 million.
inline constexpr long long kMaxPhotoPixels = 100'000'000;

// The photo in `bytes`, shrunk to fit within max_width × max_height with its aspect
// ratio kept, as sRGB. Orientation metadata is not applied. None when it does not decode
// or has more than kMaxPhotoPixels pixels.
std::optional<QImage> decode_shrunk(std::string_view bytes, int max_width, int max_height);

// To be called by a thread of our own that decoded photos, before it ends: libvips keeps
// data per thread that it frees only then.
void leave_decoding_thread();

}  // namespace user_export
