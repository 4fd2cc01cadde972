#include "window/photo_decoding.h"

#include <vips/vips.h>
// After vips.h, which it needs.
#include <vips/vector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace user_export {
namespace {

struct ImageUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using ImagePtr = std::unique_ptr<VipsImage, ImageUnref>;

}  // namespace

bool probe_image_decoding(const char* argv0) {
    if (VIPS_INIT(argv0 ? argv0 : "user_export") != 0) return false;
    vips_block_untrusted_set(TRUE);
    // A damaged photo is simply left out; libvips' warnings about it are not for the user.
    g_log_set_handler(
        "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    // Each photo is decoded once per load; caching operations would only hold memory.
    vips_cache_set_max(0);
    // Photos are decoded on several threads at once, and freeing libvips' run-time
    // compiled (orc) programs there crashed once in 200 sessions ("free(): invalid
    // pointer" in orc_code_free). Its plain C paths are used instead; for shrinking an
    // already shrunk-on-load photo they cost next to nothing.
    vips_vector_set_enabled(FALSE);
    return vips_type_find("VipsOperation", "jpegload_buffer") != 0;
}

namespace {

// What a WebP file holds, from its chunks: lossy pictures decode row by row at any scale;
// lossless ones, animations and an alpha plane are held whole at full size.
enum class WebpKind { Lossy, LossyWithAlpha, Whole };

WebpKind webp_kind(std::string_view bytes) {
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    bool alpha = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view tag = bytes.substr(at, 4);
        if (tag == "VP8L" || tag == "ANIM") return WebpKind::Whole;
        if (tag == "ALPH") alpha = true;
        if (tag == "VP8 ") return alpha ? WebpKind::LossyWithAlpha : WebpKind::Lossy;
        const std::uint64_t size = u32(at + 4);
        at += 8 + size + (size & 1);
    }
    return WebpKind::Whole;
}

// Samples per pixel of a JPEG's colour planes, after chroma subsampling.
double jpeg_samples(VipsImage* header) {
    const int bands = vips_image_get_bands(header);
    const char* subsampling = nullptr;
    if (bands == 3 && vips_image_get_typeof(header, "jpeg-chroma-subsample") != 0 &&
        vips_image_get_string(header, "jpeg-chroma-subsample", &subsampling) == 0 && subsampling != nullptr) {
        if (std::string_view(subsampling) == "4:2:0") return 1.5;
        if (std::string_view(subsampling) == "4:2:2") return 2.0;
    }
    return bands;
}

// libvips divides a JPEG's sides by the shrink, rounding down, and aborts the program on a
// side of no pixels: a photo a few pixels thin is shrunk no further than its short side.
bool shrink_keeps_pixels(int shrink, double width, double height) { return shrink <= std::min(width, height); }

std::optional<DecodePlan> plan_of(VipsImage* header, std::string_view bytes, int max_width, int max_height) {
    const char* found = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    const std::string_view loader = found != nullptr ? found : "";
    const double width = vips_image_get_width(header);
    const double height = vips_image_get_height(header);
    const double pixels = width * height;
    const double sample_bytes = static_cast<double>(vips_format_sizeof(vips_image_get_format(header)));
    const double bands = vips_image_get_bands(header);
    // The factor by which the photo shrinks to fit; the loader is left twice the box at
    // least, which the Lanczos resize takes down from there.
    const double fit = std::max({width / std::max(max_width, 1), height / std::max(max_height, 1), 1.0});
    const auto clamp = [](double v) { return static_cast<long long>(std::min(v, 1e18)); };

    DecodePlan plan;
    double memory = pixels * bands * sample_bytes;
    double decoded = pixels;
    if (loader.rfind("VipsForeignLoadJpeg", 0) == 0) {
        while (plan.shrink < 8 && plan.shrink * 4 <= fit && shrink_keeps_pixels(plan.shrink * 2, width, height)) {
            plan.shrink *= 2;
        }
        const double w = std::ceil(width / plan.shrink);
        const double h = std::ceil(height / plan.shrink);
        decoded = w * h;
        memory = decoded * bands;
        int interlaced = 0;
        if (vips_image_get_typeof(header, "interlaced") != 0) vips_image_get_int(header, "interlaced", &interlaced);
        // A progressive JPEG arrives in several passes over the whole picture: libjpeg
        // keeps every coefficient (2 bytes a sample) until the last one.
        if (interlaced != 0) memory += pixels * jpeg_samples(header) * 2;
    } else if (loader.rfind("VipsForeignLoadWebp", 0) == 0) {
        // The scaled sides are rounded, and one of no pixels is refused: the shorter side
        // keeps one pixel at least.
        plan.scale = std::min(1.0, std::max(2.0 / fit, 1.0 / std::min(width, height)));
        decoded = std::ceil(width * plan.scale) * std::ceil(height * plan.scale);
        switch (webp_kind(bytes)) {
            case WebpKind::Lossy: memory = decoded * 4; break;
            case WebpKind::LossyWithAlpha: memory = decoded * 4 + pixels; break;
            case WebpKind::Whole: memory = decoded * 4 + pixels * 4; break;
        }
    }
    plan.decoded_pixels = clamp(decoded);
    plan.memory_bytes = clamp(memory);
    return plan;
}

// The header only: loading is lazy, no pixel is decoded here.
ImagePtr read_header(std::string_view bytes) {
    ImagePtr header(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL,
                                               nullptr));
    if (!header) vips_error_clear();
    return header;
}

}  // namespace

std::optional<DecodePlan> plan_decode(std::string_view bytes, int max_width, int max_height) {
    if (bytes.empty()) return std::nullopt;
    const ImagePtr header = read_header(bytes);
    if (!header) return std::nullopt;
    return plan_of(header.get(), bytes, max_width, max_height);
}

namespace {

// `image` as 8-bit sRGB pixels with three or four bands; null when it cannot be.
ImagePtr srgb_bytes(VipsImage* image) {
    VipsImage* converted = nullptr;
    if (vips_colourspace(image, &converted, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
        vips_error_clear();
        return nullptr;
    }
    ImagePtr srgb(converted);
    VipsImage* cast = nullptr;
    if (vips_cast_uchar(srgb.get(), &cast, nullptr) != 0) {
        vips_error_clear();
        return nullptr;
    }
    ImagePtr pixels(cast);
    const int bands = vips_image_get_bands(pixels.get());
    if (bands != 3 && bands != 4) return nullptr;
    return pixels;
}

// `image` as 8-bit sRGB pixels in a QImage of its own; none when that fails.
std::optional<QImage> to_qimage(VipsImage* image) {
    const ImagePtr pixels = srgb_bytes(image);
    if (!pixels) return std::nullopt;
    const int bands = vips_image_get_bands(pixels.get());
    size_t size = 0;
    void* memory = vips_image_write_to_memory(pixels.get(), &size);
    if (memory == nullptr) {
        vips_error_clear();
        return std::nullopt;
    }
    const int width = vips_image_get_width(pixels.get());
    const int height = vips_image_get_height(pixels.get());
    const QImage view(static_cast<const uchar*>(memory), width, height, width * bands,
                      bands == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage result = view.copy();
    g_free(memory);
    if (result.isNull()) return std::nullopt;
    return result;
}

}  // namespace

std::optional<QSize> photo_size(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    const ImagePtr header = read_header(bytes);
    if (!header) return std::nullopt;
    return QSize(vips_image_get_width(header.get()), vips_image_get_height(header.get()));
}

namespace {

// What decoding the part holds at once is within the bounds: a JPEG read row by row
// holds the part (and a progressive one every coefficient, as decode_shrunk counts it);
// any other format the whole photo.
bool part_within_bounds(std::string_view bytes, VipsImage* header, const QRect& whole, const QRect& part, bool jpeg) {
    const auto full = plan_decode(bytes, whole.width(), whole.height());
    if (!full) return false;
    DecodePlan plan = *full;
    if (jpeg) {
        const double bands = vips_image_get_bands(header);
        const double part_pixels = double(part.width()) * part.height();
        int interlaced = 0;
        if (vips_image_get_typeof(header, "interlaced") != 0) vips_image_get_int(header, "interlaced", &interlaced);
        const double pixels = double(whole.width()) * whole.height();
        const double memory = part_pixels * bands + (interlaced != 0 ? pixels * jpeg_samples(header) * 2 : 0.0);
        plan.decoded_pixels = static_cast<long long>(std::min(part_pixels, 1e18));
        plan.memory_bytes = static_cast<long long>(std::min(memory, 1e18));
    }
    return plan.within_bounds();
}

// The photo opened to be read from the top, shrunk by `shrink` while loading.
ImagePtr open_from_the_top(std::string_view bytes, int shrink) {
    ImagePtr loaded(shrink > 1 ? vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access",
                                                            VIPS_ACCESS_SEQUENTIAL, "shrink", shrink, nullptr)
                               : vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access",
                                                            VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!loaded) vips_error_clear();
    return loaded;
}

// The rows of `inside`, read from the top in thin strips, as the loader delivers rows: a
// crop asked for in one piece made libvips keep every row above it, the whole photo at
// the far corner. Only the rows of the part are kept.
std::optional<QImage> copy_rows(VipsImage* pixels, const QRect& inside) {
    const int bands = vips_image_get_bands(pixels);
    QImage result(inside.size(), bands == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (result.isNull()) return std::nullopt;
    struct RegionUnref {
        void operator()(VipsRegion* region) const { g_object_unref(region); }
    };
    const std::unique_ptr<VipsRegion, RegionUnref> strip(vips_region_new(pixels));
    constexpr int kStripRows = 64;
    for (int top = 0; top <= inside.bottom(); top += kStripRows) {
        VipsRect rows{inside.left(), top, inside.width(), std::min(kStripRows, inside.bottom() + 1 - top)};
        if (vips_region_prepare(strip.get(), &rows) != 0) {
            vips_error_clear();
            return std::nullopt;
        }
        for (int y = std::max(top, inside.top()); y < top + rows.height; ++y) {
            std::memcpy(result.scanLine(y - inside.top()), VIPS_REGION_ADDR(strip.get(), inside.left(), y),
                        std::size_t(inside.width()) * bands);
        }
    }
    return result;
}

}  // namespace

std::optional<QImage> decode_region(std::string_view bytes, const QRect& region, int shrink) {
    if (bytes.empty() || region.isEmpty()) return std::nullopt;
    const ImagePtr header = read_header(bytes);
    if (!header) return std::nullopt;
    const QRect whole(0, 0, vips_image_get_width(header.get()), vips_image_get_height(header.get()));
    const char* found = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    const bool jpeg = found != nullptr && std::string_view(found).rfind("VipsForeignLoadJpeg", 0) == 0;
    if (!jpeg) shrink = 1;
    if (shrink != 1 && shrink != 2 && shrink != 4 && shrink != 8) return std::nullopt;
    if (!shrink_keeps_pixels(shrink, whole.width(), whole.height())) return std::nullopt;
    // The region in the pixels of the shrunk photo, inside it.
    const QRect shrunk_whole(0, 0, (whole.width() + shrink - 1) / shrink, (whole.height() + shrink - 1) / shrink);
    const QRect part = QRect(region.left() / shrink, region.top() / shrink, (region.width() + shrink - 1) / shrink,
                             (region.height() + shrink - 1) / shrink)
                           .intersected(shrunk_whole);
    if (part.isEmpty() || !part_within_bounds(bytes, header.get(), whole, part, jpeg)) return std::nullopt;

    const ImagePtr loaded = open_from_the_top(bytes, shrink);
    if (!loaded) return std::nullopt;
    // The loader may round the shrunk size the other way: stay inside what it gives.
    const QRect inside = part.intersected(QRect(0, 0, vips_image_get_width(loaded.get()),
                                                vips_image_get_height(loaded.get())));
    if (inside.isEmpty()) return std::nullopt;
    const ImagePtr pixels = srgb_bytes(loaded.get());
    if (!pixels) return std::nullopt;
    return copy_rows(pixels.get(), inside);
}

std::optional<QImage> decode_shrunk(std::string_view bytes, int max_width, int max_height) {
    const auto plan = plan_decode(bytes, max_width, max_height);
    if (!plan || !plan->within_bounds()) return std::nullopt;
    // Shrunk while loading as planned, then resized to fit; nothing else is decoded.
    ImagePtr loaded(
        plan->shrink > 1 ? vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL,
                                                      "shrink", plan->shrink, nullptr)
        : plan->scale < 1.0
            ? vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, "scale",
                                         plan->scale, nullptr)
            : vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!loaded || static_cast<long long>(vips_image_get_width(loaded.get())) * vips_image_get_height(loaded.get()) >
                       plan->decoded_pixels) {
        vips_error_clear();
        return std::nullopt;
    }
    VipsImage* raw = nullptr;
    if (vips_thumbnail_image(loaded.get(), &raw, max_width, "height", max_height, "size", VIPS_SIZE_DOWN, "no_rotate",
                             TRUE, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    ImagePtr thumb(raw);
    return to_qimage(thumb.get());
}

void leave_decoding_thread() { vips_thread_shutdown(); }

}  // namespace user_export
