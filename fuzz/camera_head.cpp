// The first bytes of a downloaded photo, whatever they hold: its EXIF orientation, the
// camera's thumbnail and the photo's size, as the photo strip reads them before it
// decides whether the thumbnail serves.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/camera_head.h"
#include "core/strip_thumbnail.h"
#include "fuzz_check.h"

namespace {

bool within(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.size() <= whole.size() &&
           part.data() - whole.data() <= static_cast<std::ptrdiff_t>(whole.size() - part.size());
}

bool believable(const user_export::PixelSize& size) {
    return size.width >= 1 && size.height >= 1 && size.width <= (1 << 20) && size.height <= (1 << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const user_export::CameraHead head = user_export::read_camera_head(bytes);
    FUZZ_CHECK(head.orientation >= 1 && head.orientation <= 8);
    if (!head.thumbnail.empty()) {
        // A view of the bytes themselves, never past them, beginning as a JPEG.
        FUZZ_CHECK(within(head.thumbnail, bytes));
        FUZZ_CHECK(head.thumbnail.size() >= 2 && static_cast<std::uint8_t>(head.thumbnail[0]) == 0xFF &&
                   static_cast<std::uint8_t>(head.thumbnail[1]) == 0xD8);
    }
    if (head.photo_size) FUZZ_CHECK(believable(*head.photo_size));
    if (const auto frame = user_export::jpeg_frame_size(bytes)) FUZZ_CHECK(believable(*frame));
    const bool serves = user_export::camera_thumbnail_serves(head);
    FUZZ_CHECK(!serves || !head.thumbnail.empty());
    return 0;
}
