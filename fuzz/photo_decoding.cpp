// A downloaded photo, whatever its bytes: decoded and shrunk for the photo strip
// (130 × 97) and for the viewer (900 × 700), with the loaders the program allows.
//
// libvips and the format libraries under it come from the system, without coverage
// instrumentation: the fuzzer is guided by the program's own code only, and the address
// checks reach into those libraries only through the intercepted calls (malloc, memcpy…).
#include <vips/vips.h>

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_check.h"
#include "window/photo_decoding.h"

namespace {

// Within the program's own bounds, decoding takes time in proportion to the decoded
// pixels (under the sanitizers about 0.1 s per million), and a JPEG's entropy decoding in
// proportion to the claimed ones whatever its shrink. Such photos are legitimate, only too
// slow to be fuzzed in CI's time; a decode beyond the bounds is refused at once after the
// header and fuzzed as well.
constexpr long long kMaxFuzzedPixels = 4'000'000;
constexpr long long kMaxFuzzedClaimedPixels = 16 * kMaxFuzzedPixels;

// libvips carries no coverage instrumentation. What the header says and how decoding
// ended are handed to libFuzzer as features of their own instead (each counter that is
// not zero after an input is one), so that it keeps inputs that reach a new kind of photo.
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t photo_kinds[4096];

struct Header {
    long long pixels = 0;
    std::size_t kind = 0;  // loader, bands, sample format, colour space
};

std::optional<Header> read_header(std::string_view bytes) {
    const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    // Sequential, as the program reads it: with random access some loaders (WebP's)
    // allocate the whole claimed image already.
    VipsImage* image = loader != nullptr ? vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access",
                                                                      VIPS_ACCESS_SEQUENTIAL, nullptr)
                                         : nullptr;
    if (image == nullptr) {
        vips_error_clear();
        return std::nullopt;
    }
    Header header;
    header.pixels = static_cast<long long>(vips_image_get_width(image)) * vips_image_get_height(image);
    const std::string kind = std::string(loader) + "/" + std::to_string(vips_image_get_bands(image)) + "/" +
                             std::to_string(vips_image_get_format(image)) + "/" +
                             std::to_string(vips_image_get_interpretation(image)) + "/" +
                             std::to_string(vips_image_get_coding(image));
    header.kind = std::hash<std::string>{}(kind);
    g_object_unref(image);
    return header;
}

}  // namespace

// Allocations beyond 256 MB fail here, as on a machine short of memory. Some loaders
// allocate the whole claimed image while reading the header already (WebP's: 1 GB for a
// file of 68 bytes). The program refuses such a photo right after its header, and the
// untouched allocation costs it nothing; under the address checks its shadow memory took
// 8 s. Photos fuzzed here have 4 million pixels at most and need a fraction of that.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=256"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Damaged photos are the rule here; libvips need not warn about each one.
    setenv("VIPS_WARNING", "0", 0);
    // Without run-time compiled vector code: compiling it for each resize took six of
    // every seven seconds. The plain C paths do the same arithmetic.
    setenv("VIPS_NOVECTOR", "1", 0);
    // As at start-up: libvips started once, its untrusted loaders blocked.
    FUZZ_CHECK(user_export::probe_image_decoding(*argc > 0 ? (*argv)[0] : nullptr));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto header = bytes.empty() ? std::nullopt : read_header(bytes);
    constexpr std::pair<int, int> kBoxes[] = {{130, 97}, {900, 700}};
    for (const auto& [max_width, max_height] : kBoxes) {
        const auto plan = user_export::plan_decode(bytes, max_width, max_height);
        if (header && plan && plan->within_bounds() &&
            (plan->decoded_pixels > kMaxFuzzedPixels || header->pixels > kMaxFuzzedClaimedPixels)) {
            return -1;  // not kept in the corpus
        }
    }
    std::size_t outcome = 0;
    for (const auto& [max_width, max_height] : kBoxes) {
        outcome *= 3;
        const auto image = user_export::decode_shrunk(bytes, max_width, max_height);
        if (!image) continue;  // skipped in the strip, refused in the viewer
        FUZZ_CHECK(!image->isNull());
        FUZZ_CHECK(image->width() >= 1 && image->width() <= max_width);
        FUZZ_CHECK(image->height() >= 1 && image->height() <= max_height);
        outcome += image->width() == max_width || image->height() == max_height ? 2 : 1;
    }
    if (header) photo_kinds[(header->kind * 9 + outcome) % sizeof photo_kinds] = 1;
    return 0;
}
