#include "core/camera_head.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace user_export {
namespace {

// No camera writes a larger side; a larger value is not believed.
constexpr std::uint32_t kLargestSide = 1U << 20;

enum : std::uint8_t {
    kMarkerSoi = 0xD8,
    kMarkerEoi = 0xD9,
    kMarkerSos = 0xDA,
    kMarkerApp1 = 0xE1,
};

bool is_frame_header(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM and the restart markers.
bool stands_alone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

std::uint8_t byte_at(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }

std::optional<PixelSize> believed(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return std::nullopt;
    return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

// One segment before the first scan: its marker and its data, cut off where the bytes end.
struct Segment {
    std::uint8_t marker = 0;
    std::string_view data;
};

// Calls `on_segment` for each segment with a length, in order, until it returns false,
// the first scan or the end of the image begins, or the bytes end or stop making sense.
// Each step moves on by at least four bytes, so the walk ends.
template <class OnSegment>
void walk_segments(std::string_view bytes, OnSegment&& on_segment) {
    if (bytes.size() < 2 || byte_at(bytes, 0) != 0xFF || byte_at(bytes, 1) != kMarkerSoi) return;
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (byte_at(bytes, at) != 0xFF) return;
        while (at < bytes.size() && byte_at(bytes, at) == 0xFF) ++at;  // fill bytes
        if (at >= bytes.size()) return;
        const std::uint8_t marker = byte_at(bytes, at++);
        if (stands_alone(marker)) continue;
        if (marker == kMarkerSos || marker == kMarkerEoi || marker == kMarkerSoi || marker == 0) return;
        if (bytes.size() - at < 2) return;
        const std::size_t length = (std::size_t{byte_at(bytes, at)} << 8) | byte_at(bytes, at + 1);
        if (length < 2) return;
        const std::size_t start = at + 2;
        const std::size_t available = bytes.size() - start;
        if (!on_segment(Segment{marker, bytes.substr(start, std::min(length - 2, available))})) return;
        if (length - 2 > available) return;
        at = start + (length - 2);
    }
}

// A TIFF structure in either byte order; every read checks its bounds.
class Tiff {
public:
    explicit Tiff(std::string_view bytes) : bytes_(bytes) {}

    // False when the header is not a TIFF header.
    bool read_header() {
        if (bytes_.size() < 8) return false;
        if (bytes_.substr(0, 2) == "II") {
            little_ = true;
        } else if (bytes_.substr(0, 2) != "MM") {
            return false;
        }
        return u16(2) == 42;
    }
    std::optional<std::uint32_t> first_ifd() const { return u32(4); }

    // The IFD that follows the one at `ifd`.
    std::optional<std::uint32_t> next_ifd(std::uint32_t ifd) const {
        const auto count = u16(ifd);
        if (!count) return std::nullopt;
        return u32(std::size_t{ifd} + 2 + 12 * std::size_t{*count});
    }

    // The first value of `tag` in the IFD at `ifd`, when it is a SHORT or a LONG.
    std::optional<std::uint32_t> value(std::uint32_t ifd, std::uint16_t tag) const {
        const auto count = u16(ifd);
        if (!count) return std::nullopt;
        for (std::size_t i = 0; i < *count; ++i) {
            const std::size_t entry = std::size_t{ifd} + 2 + 12 * i;
            const auto entry_tag = u16(entry);
            if (!entry_tag) return std::nullopt;  // the IFD runs past the bytes
            if (*entry_tag != tag) continue;
            const auto type = u16(entry + 2);
            const auto values = u32(entry + 4);
            if (!type || !values || *values == 0) return std::nullopt;
            if (*type == 3) return u16(entry + 8);
            if (*type == 4) return u32(entry + 8);
            return std::nullopt;
        }
        return std::nullopt;
    }

    // The bytes from `offset` on, `length` of them, when all lie within.
    std::string_view span(std::uint32_t offset, std::uint32_t length) const {
        if (offset > bytes_.size() || length > bytes_.size() - offset) return {};
        return bytes_.substr(offset, length);
    }

private:
    std::optional<std::uint16_t> u16(std::size_t at) const {
        if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
        const std::uint16_t a = byte_at(bytes_, at), b = byte_at(bytes_, at + 1);
        return static_cast<std::uint16_t>(little_ ? a | (b << 8) : (a << 8) | b);
    }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        const auto first = u16(at), second = u16(at + 2);
        if (!first || !second) return std::nullopt;
        return little_ ? *first | (std::uint32_t{*second} << 16) : (std::uint32_t{*first} << 16) | *second;
    }

    std::string_view bytes_;
    bool little_ = false;
};

enum : std::uint16_t {
    kTagOrientation = 0x0112,
    kTagExifIfd = 0x8769,
    kTagThumbnailOffset = 0x0201,
    kTagThumbnailLength = 0x0202,
    kTagPixelWidth = 0xA002,
    kTagPixelHeight = 0xA003,
};

// What an EXIF segment's data ("Exif\0\0" and a TIFF structure) holds. Only IFD0, IFD1
// and the Exif IFD are read, each once: no chain of offsets is followed further.
void read_exif(std::string_view data, CameraHead& head, std::optional<PixelSize>& exif_size) {
    Tiff tiff(data.substr(6));
    if (!tiff.read_header()) return;
    const auto ifd0 = tiff.first_ifd();
    if (!ifd0) return;
    if (const auto orientation = tiff.value(*ifd0, kTagOrientation);
        orientation && *orientation >= 1 && *orientation <= 8) {
        head.orientation = static_cast<int>(*orientation);
    }
    if (const auto exif_ifd = tiff.value(*ifd0, kTagExifIfd)) {
        const auto width = tiff.value(*exif_ifd, kTagPixelWidth);
        const auto height = tiff.value(*exif_ifd, kTagPixelHeight);
        if (width && height) exif_size = believed(*width, *height);
    }
    const auto ifd1 = tiff.next_ifd(*ifd0);
    if (!ifd1 || *ifd1 == 0) return;
    const auto offset = tiff.value(*ifd1, kTagThumbnailOffset);
    const auto length = tiff.value(*ifd1, kTagThumbnailLength);
    if (!offset || !length) return;
    const std::string_view thumbnail = tiff.span(*offset, *length);
    if (thumbnail.size() >= 4 && byte_at(thumbnail, 0) == 0xFF && byte_at(thumbnail, 1) == kMarkerSoi) {
        head.thumbnail = thumbnail;
    }
}

std::optional<PixelSize> frame_size_of(const Segment& segment) {
    // Sample precision, then the height and the width.
    if (segment.data.size() < 5) return std::nullopt;
    const auto at = [&](std::size_t i) { return std::uint32_t{byte_at(segment.data, i)}; };
    return believed((at(3) << 8) | at(4), (at(1) << 8) | at(2));
}

}  // namespace

CameraHead read_camera_head(std::string_view bytes) {
    CameraHead head;
    bool exif_read = false;
    std::optional<PixelSize> exif_size;
    walk_segments(bytes, [&](const Segment& segment) {
        if (is_frame_header(segment.marker)) {
            head.photo_size = frame_size_of(segment);
            return false;
        }
        if (!exif_read && segment.marker == kMarkerApp1 &&
            segment.data.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
            exif_read = true;
            read_exif(segment.data, head, exif_size);
        }
        return true;
    });
    if (!head.photo_size) head.photo_size = exif_size;
    return head;
}

std::optional<PixelSize> jpeg_frame_size(std::string_view bytes) {
    std::optional<PixelSize> size;
    walk_segments(bytes, [&](const Segment& segment) {
        if (!is_frame_header(segment.marker)) return true;
        size = frame_size_of(segment);
        return false;
    });
    return size;
}

}  // namespace user_export
