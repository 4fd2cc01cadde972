/*
 * Synthesizes JPEGs in memory through a chain of libvips images: each colour band is computed on
 * its own, then the bands are joined, clipped to 8 bits and encoded. The camera variant decodes
 * that finished JPEG into a small thumbnail and splices an EXIF segment holding it into the
 * original bytes, so the main picture is encoded only once. libvips has to be running before an
 * image is made; make_jpeg sees to that, and make_camera_jpeg relies on calling it first. A
 * failing step ends in an empty string.
 */
#include "photo_maker.h"

#include "camera_exif.h"

#include <vips/vips.h>

#include <memory>
#include <vector>

namespace photo_maker {
namespace {

// Gives back one GObject reference, so an early return releases the images made so far. An
// operation's output holds its own references to its inputs, so a wrapper may go before the images
// built on it.
struct Unref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

Image adopt(VipsImage* image) { return Image(image); }

}  // namespace

bool start() {
    // The static runs the initialisation on the first call only; a failed start stays failed for
    // the whole process.
    static const bool ok = VIPS_INIT("photo_maker") == 0;
    return ok;
}

std::string make_jpeg(int width, int height, unsigned seed, int quality) {
    if (!start() || width <= 0 || height <= 0) return {};
    // Three colour bands: a diagonal light ramp per band, plus texture and noise whose
    // strength depends on the seed, so that photos differ and compress like real ones.
    std::vector<Image> bands;
    for (int b = 0; b < 3; ++b) {
        VipsImage* xyz = nullptr;
        if (vips_xyz(&xyz, width, height, nullptr)) return {};
        Image coords = adopt(xyz);
        VipsImage* x = nullptr;
        VipsImage* y = nullptr;
        if (vips_extract_band(coords.get(), &x, 0, nullptr) || vips_extract_band(coords.get(), &y, 1, nullptr))
            return {};
        Image xs = adopt(x), ys = adopt(y);
        VipsImage* sum = nullptr;
        if (vips_add(xs.get(), ys.get(), &sum, nullptr)) return {};
        Image ramp = adopt(sum);
        // x + y is at most width + height - 2, so the ramp climbs by just under 200 at any size.
        const double scale = 200.0 / (width + height);
        // Seed 0 gives the bands offsets of 20, 70 and 120; the last can then pass 255 with its
        // ramp, and the cast to uchar clips it.
        const double offset = 20.0 + 25.0 * ((seed + b * 7) % 5);
        VipsImage* lin = nullptr;
        if (vips_linear1(ramp.get(), &lin, scale * (b == 1 ? 0.8 : 1.0), offset, nullptr)) return {};
        Image light = adopt(lin);
        VipsImage* noise = nullptr;
        if (vips_gaussnoise(&noise, width, height, "mean", 0.0, "sigma", 4.0 + (seed % 3) * 1.5, "seed",
                            static_cast<int>(seed * 3 + b), nullptr))
            return {};
        Image grain = adopt(noise);
        VipsImage* mixed = nullptr;
        if (vips_add(light.get(), grain.get(), &mixed, nullptr)) return {};
        bands.push_back(adopt(mixed));
    }
    VipsImage* in[3] = {bands[0].get(), bands[1].get(), bands[2].get()};
    VipsImage* joined = nullptr;
    if (vips_bandjoin(in, &joined, 3, nullptr)) return {};
    Image rgb = adopt(joined);
    VipsImage* cast = nullptr;
    if (vips_cast_uchar(rgb.get(), &cast, nullptr)) return {};
    Image pixels = adopt(cast);
    VipsImage* tagged = nullptr;
    if (vips_copy(pixels.get(), &tagged, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr)) return {};
    Image srgb = adopt(tagged);

    void* buffer = nullptr;
    size_t length = 0;
    // libvips evaluates lazily, so the pixels are computed here. The buffer it allocates is ours
    // to release with g_free once copied.
    if (vips_jpegsave_buffer(srgb.get(), &buffer, &length, "Q", quality, nullptr)) {
        vips_error_clear();
        return {};
    }
    std::string jpeg(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return jpeg;
}

std::string make_camera_jpeg(int width, int height, unsigned seed, int orientation, int quality) {
    const std::string jpeg = make_jpeg(width, height, seed, quality);
    if (jpeg.empty()) return {};
    // The thumbnail is the picture itself, shrunk to fill 160 × 120.
    VipsImage* shrunk = nullptr;
    // The image reads from jpeg's memory without copying it, so jpeg must outlive it. Forcing the
    // size ignores the aspect ratio: 1000 × 1000 also becomes 160 × 120.
    if (vips_thumbnail_buffer(const_cast<char*>(jpeg.data()), jpeg.size(), &shrunk, kCameraThumbnailWidth, "height",
                              kCameraThumbnailHeight, "size", VIPS_SIZE_FORCE, nullptr)) {
        vips_error_clear();
        return {};
    }
    Image thumbnail = adopt(shrunk);
    void* buffer = nullptr;
    size_t length = 0;
    if (vips_jpegsave_buffer(thumbnail.get(), &buffer, &length, "Q", 80, "strip", TRUE, nullptr)) {
        vips_error_clear();
        return {};
    }
    CameraExif exif;
    exif.orientation = orientation;
    exif.width = width;
    exif.height = height;
    exif.thumbnail.assign(static_cast<const char*>(buffer), length);
    g_free(buffer);
    const std::string segment = exif_segment(exif);
    // Catches a bad orientation or an oversized block; splicing in an empty segment would return a
    // JPEG without EXIF.
    if (segment.empty()) return {};
    return with_segment_after_soi(jpeg, segment);
}

}  // namespace photo_maker
