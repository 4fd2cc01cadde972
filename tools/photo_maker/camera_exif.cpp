#include "camera_exif.h"

#include <cstdint>
#include <vector>

namespace photo_maker {
namespace {

enum : std::uint16_t { kShort = 3, kLong = 4 };

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t value;  // a SHORT sits in the low bytes, as little-endian puts it first
};

void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// One IFD: its entry count, the entries (in ascending tag order), the next IFD's offset.
void put_ifd(std::string& out, const std::vector<Entry>& entries, std::uint32_t next) {
    put16(out, static_cast<std::uint16_t>(entries.size()));
    for (const Entry& e : entries) {
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, 1);
        put32(out, e.value);
    }
    put32(out, next);
}

constexpr std::uint32_t ifd_size(std::size_t entries) { return static_cast<std::uint32_t>(2 + 12 * entries + 4); }

}  // namespace

std::string exif_segment(const CameraExif& exif) {
    if (exif.orientation < 1 || exif.orientation > 8) return {};
    // Offsets count from the TIFF header: IFD0 right after it, then the Exif IFD, then
    // IFD1, then the thumbnail's bytes.
    constexpr std::uint32_t kIfd0 = 8;
    constexpr std::uint32_t kExifIfd = kIfd0 + ifd_size(2);
    constexpr std::uint32_t kIfd1 = kExifIfd + ifd_size(2);
    constexpr std::uint32_t kThumbnail = kIfd1 + ifd_size(3);

    std::string tiff = "II";
    put16(tiff, 42);
    put32(tiff, kIfd0);
    put_ifd(tiff, {{0x0112, kShort, static_cast<std::uint32_t>(exif.orientation)}, {0x8769, kLong, kExifIfd}}, kIfd1);
    put_ifd(tiff,
            {{0xA002, kLong, static_cast<std::uint32_t>(exif.width)},
             {0xA003, kLong, static_cast<std::uint32_t>(exif.height)}},
            0);
    // Compression 6: the thumbnail is a JPEG.
    put_ifd(tiff,
            {{0x0103, kShort, 6},
             {0x0201, kLong, kThumbnail},
             {0x0202, kLong, static_cast<std::uint32_t>(exif.thumbnail.size())}},
            0);
    tiff += exif.thumbnail;

    const std::size_t length = 2 + 6 + tiff.size();  // the length field counts itself
    if (length > 0xFFFF) return {};
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += std::string("Exif\0\0", 6);
    segment += tiff;
    return segment;
}

std::string with_segment_after_soi(const std::string& jpeg, const std::string& segment) {
    if (jpeg.size() < 4 || jpeg.compare(0, 2, "\xFF\xD8") != 0) return {};
    std::size_t rest = 2;
    if (jpeg.compare(2, 2, "\xFF\xE0") == 0 && jpeg.size() >= 6) {
        rest = 4 + ((static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]));
        if (rest > jpeg.size()) return {};
    }
    return jpeg.substr(0, 2) + segment + jpeg.substr(rest);
}

}  // namespace photo_maker
