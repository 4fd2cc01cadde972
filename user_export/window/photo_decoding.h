#pragma once
// Decoding downloaded photos with libvips: shrink-on-load, Lanczos, never enlarged.

#include <QImage>
#include <QRect>
#include <QSize>
#include <optional>
#include <string_view>

namespace user_export {

// Starts libvips, restricts it to its well-kept loaders (the bytes come from outside)
// and tells whether a JPEG loader is present. False when anything is missing.
bool probe_image_decoding(const char* argv0);

// The bounds of one decode. They apply to what is decoded, not to what the header claims:
// JPEG decodes at 1/2 to 1/8 of its size and lossy WebP at any scale, so that a photo of
// 150 million pixels costs a few million to show. Every other format decodes every
// claimed pixel, and some loaders hold them all at once: a GIF of 95 bytes claiming
// 29236 × 25444 took 23 s and 3 GB. 100 million pixels of 4 bytes each, a 100-megapixel
// camera's photo decoded whole, stay within both bounds; several photos are decoded side
// by side.
inline constexpr long long kMaxDecodedPixels = 100'000'000;
inline constexpr long long kMaxDecodeBytes = 400'000'000;

// How a photo is decoded to fit a box, as read from its header.
struct DecodePlan {
    int shrink = 1;      // JPEG: decoded at 1/shrink of its size (1, 2, 4 or 8)
    double scale = 1.0;  // WebP: decoded at this scale
    long long decoded_pixels = 0;
    long long memory_bytes = 0;  // the most the loader holds at once, about
    bool within_bounds() const { return decoded_pixels <= kMaxDecodedPixels && memory_bytes <= kMaxDecodeBytes; }
};

// None when the header cannot be read.
std::optional<DecodePlan> plan_decode(std::string_view bytes, int max_width, int max_height);

// The photo in `bytes`, shrunk to fit within max_width × max_height with its aspect
// ratio kept, as sRGB. Orientation metadata is not applied. None when it does not decode
// or its decode would exceed the bounds above.
std::optional<QImage> decode_shrunk(std::string_view bytes, int max_width, int max_height);

// The photo's size as its header states it; none when the header cannot be read.
std::optional<QSize> photo_size(std::string_view bytes);

// The part `region` of the photo (in its own pixels), decoded at 1/`shrink` of its size:
// a JPEG is shrunk while loading (`shrink` 1, 2, 4 or 8) and read row by row, so only the
// region is held, however large the photo; other formats decode whole at full size (shrink
// ignored). Within the same bounds as decode_shrunk, counted for what is held; none when
// it does not decode, would exceed them, or a side of the photo is shorter than `shrink`.
std::optional<QImage> decode_region(std::string_view bytes, const QRect& region, int shrink);

// To be called by a thread of our own that decoded photos, before it ends: libvips keeps
// data per thread that it frees only then.
void leave_decoding_thread();

}  // namespace user_export
