#pragma once
// Decoding downloaded photos with libvips: shrink-on-load, Lanczos, never enlarged.

#include <QImage>
#include <optional>
#include <string_view>

namespace user_export {

// Starts libvips, restricts it to its well-kept loaders (the bytes come from outside)
// and tells whether a JPEG loader is present. False when anything is missing.
bool probe_image_decoding(const char* argv0);

// The photo in `bytes`, shrunk to fit within max_width × max_height with its aspect
// ratio kept, as sRGB. Orientation metadata is not applied. None when it does not decode.
std::optional<QImage> decode_shrunk(std::string_view bytes, int max_width, int max_height);

}  // namespace user_export
