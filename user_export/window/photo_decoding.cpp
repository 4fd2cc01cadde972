#include "window/photo_decoding.h"

#include <vips/vips.h>
// After vips.h, which it needs.
#include <vips/vector.h>

#include <memory>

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
    g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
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

std::optional<QImage> decode_shrunk(std::string_view bytes, int max_width, int max_height) {
    if (bytes.empty()) return std::nullopt;
    {
        // The header only: loading is lazy, no pixel is decoded here.
        ImagePtr header(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access",
                                                   VIPS_ACCESS_SEQUENTIAL, nullptr));
        if (!header) {
            vips_error_clear();
            return std::nullopt;
        }
        const long long pixels = static_cast<long long>(vips_image_get_width(header.get())) *
                                 vips_image_get_height(header.get());
        if (pixels > kMaxPhotoPixels) return std::nullopt;
    }
    VipsImage* raw = nullptr;
    if (vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), &raw, max_width,
                              "height", max_height, "size", VIPS_SIZE_DOWN, "no_rotate", TRUE,
                              nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    ImagePtr thumb(raw);

    VipsImage* converted = nullptr;
    if (vips_colourspace(thumb.get(), &converted, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    ImagePtr srgb(converted);
    VipsImage* cast = nullptr;
    if (vips_cast_uchar(srgb.get(), &cast, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    ImagePtr pixels(cast);

    const int bands = vips_image_get_bands(pixels.get());
    if (bands != 3 && bands != 4) return std::nullopt;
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
    QImage image = view.copy();
    g_free(memory);
    if (image.isNull()) return std::nullopt;
    return image;
}

void leave_decoding_thread() { vips_thread_shutdown(); }

}  // namespace user_export
