// The head of a camera's JPEG as the photo strip reads it: orientation, the EXIF
// thumbnail and the photo's size, in both byte orders, cut off anywhere, and with
// offsets and counts that point outside the bytes or back at themselves. Then whether
// such a thumbnail may stand for the photo in the strip.
#include "core/camera_head.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/strip_thumbnail.h"

namespace camera_head_test {

using namespace user_export;

// Bytes in the byte order of a TIFF structure.
class Writer {
public:
    explicit Writer(bool little) : little_(little) {}
    // Only the low 16 bits are written: 0x0112 becomes 12 01 in little-endian order and 01 12 in
    // big-endian order.
    void u16(std::uint32_t v) {
        const char a = char(v & 0xFF), b = char((v >> 8) & 0xFF);
        out_ += little_ ? std::string{a, b} : std::string{b, a};
    }
    void u32(std::uint32_t v) {
        // The halves have to be swapped along with the bytes within them: 0x01020304 becomes 04 03
        // 02 01 or 01 02 03 04.
        if (little_) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        } else {
            u16(v >> 16);
            u16(v & 0xFFFF);
        }
    }
    void raw(const std::string& s) { out_ += s; }
    std::size_t size() const { return out_.size(); }
    const std::string& bytes() const { return out_; }

private:
    bool little_;
    std::string out_;
};

// A JPEG segment: marker, big-endian length (which counts itself), data.
std::string segment(std::uint8_t marker, const std::string& data, std::optional<std::uint16_t> length = {}) {
    // The length counts its own two bytes but not the marker, so the nine data bytes of a frame
    // header give 11. A caller may state another length to build a segment that lies about its
    // size; the data is written in full either way.
    const std::uint16_t n = length.value_or(std::uint16_t(data.size() + 2));
    return std::string{'\xFF', char(marker), char(n >> 8), char(n & 0xFF)} + data;
}

// A frame header: precision, height, width (big-endian), one component.
std::string frame_header(int width, int height) {
    // The height comes before the width: 4000x3000 is written as 0B B8 0F A0. JPEG is big-endian
    // throughout, whatever order the TIFF part uses, so Writer is not needed.
    return segment(0xC0, std::string{8, char(height >> 8), char(height & 0xFF), char(width >> 8), char(width & 0xFF), 1,
                                     1, 0x11, 0});
}

// Enough of a JPEG for its size to be read: start, frame header, end.
std::string small_jpeg(int width, int height) { return "\xFF\xD8" + frame_header(width, height) + "\xFF\xD9"; }

// The defaults describe a well-formed structure, and a test changes the one thing it is about. The
// optional fields and `ifd0_count` alter only what the structure states; the directories and the
// thumbnail stay where they are.
struct Layout {
    bool little = true;
    int orientation = 6;  // 0: no Orientation entry
    std::uint16_t orientation_type = 3;
    std::string thumbnail = small_jpeg(160, 120);
    std::optional<std::uint32_t> thumbnail_offset;  // none: where it lies
    std::optional<std::uint32_t> thumbnail_length;  // none: its length
    std::optional<std::uint32_t> ifd1;              // none: after the Exif IFD
    std::uint16_t ifd0_count = 2;                   // entries IFD0 claims to have
    PixelSize exif_size{4000, 3000};
};

// IFD0 (Orientation, Exif IFD), the Exif IFD (pixel dimensions), IFD1 (thumbnail), then
// the thumbnail's bytes, offsets counted from the TIFF header as EXIF counts them.
std::string tiff(const Layout& l) {
    // A directory takes 30 bytes: a count of 2, two entries of 12 and a link of 4. After the TIFF
    // header of 8 bytes this puts IFD0 at 8, the Exif IFD at 38, IFD1 at 68 and the thumbnail at
    // 98. The writes below must keep this order and these sizes, or the offsets point at the wrong
    // bytes.
    constexpr std::uint32_t kIfd0 = 8, kExif = kIfd0 + 2 + 12 * 2 + 4, kIfd1 = kExif + 2 + 12 * 2 + 4;
    constexpr std::uint32_t kThumbnail = kIfd1 + 2 + 12 * 2 + 4;
    Writer w(l.little);
    w.raw(l.little ? "II" : "MM");
    w.u16(42);
    w.u32(kIfd0);
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        w.u16(tag);
        w.u16(type);
        w.u32(1);
        // A SHORT (type 3) occupies the first two of the four value bytes. Written as a 32-bit
        // number in big-endian order it would land in the last two and be read as 0.
        if (type == 3) {
            w.u16(value);
            w.u16(0);
        } else {
            w.u32(value);
        }
    };
    w.u16(l.ifd0_count);
    // Without an orientation another tag takes the entry's place, so the directory keeps its size
    // and the offsets still hold.
    entry(l.orientation ? 0x0112 : 0x0111, l.orientation_type, std::uint32_t(l.orientation));
    entry(0x8769, 4, kExif);
    // The link after IFD0's entries is the way to IFD1 and so to the thumbnail. With another value
    // here, IFD1 is still written but no longer pointed to.
    w.u32(l.ifd1.value_or(kIfd1));
    w.u16(2);
    // The width goes out as LONG and the height as SHORT; EXIF allows both types for either, so
    // the reader has to take both.
    entry(0xA002, 4, std::uint32_t(l.exif_size.width));
    entry(0xA003, 3, std::uint32_t(l.exif_size.height));
    w.u32(0);
    w.u16(2);
    entry(0x0201, 4, l.thumbnail_offset.value_or(kThumbnail));
    entry(0x0202, 4, l.thumbnail_length.value_or(std::uint32_t(l.thumbnail.size())));
    w.u32(0);
    w.raw(l.thumbnail);
    return w.bytes();
}

// The length of 6 is needed because the text contains zero bytes: without it the string would end
// after "Exif". Offsets inside the TIFF part count from behind these six bytes.
std::string exif_segment(const std::string& tiff_bytes, std::optional<std::uint16_t> length = {}) {
    return segment(0xE1, std::string("Exif\0\0", 6) + tiff_bytes, length);
}

// A camera's file up to the start of its first scan, and a little of that.
std::string camera_file(const std::string& exif, PixelSize photo = {4000, 3000}) {
    // The filler after the scan header contains no 0xFF, so nothing in it can be taken for a
    // marker.
    return "\xFF\xD8" + exif + frame_header(photo.width, photo.height) + segment(0xDA, std::string(8, '\0')) +
           std::string(64, '\x55');
}

TEST(CameraHead, ReadsWhatTheCameraStated) {
    struct Case {
        const char* what;
        std::string bytes;
        int orientation;
        std::optional<PixelSize> thumbnail;  // the size the thumbnail found states
        std::optional<PixelSize> photo;
    };
    const std::string jfif = segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    Layout big;
    big.little = false;
    big.orientation = 8;
    Layout long_orientation;
    long_orientation.orientation_type = 4;
    Layout text_orientation;
    text_orientation.orientation_type = 2;
    Layout nine;
    nine.orientation = 9;
    Layout none;
    none.orientation = 0;
    const std::string whole = camera_file(exif_segment(tiff({})));
    // Where the orientation is absent, of an unsuitable type or out of range, 1 is expected, which
    // means upright, and the thumbnail is still found. In the case with fill bytes, `substr(3)`
    // drops the start marker and the first 0xFF of the EXIF segment; the three 0xFF put in front
    // are then two fill bytes and the marker's own.
    const std::vector<Case> cases = {
        {"little-endian", whole, 6, PixelSize{160, 120}, PixelSize{4000, 3000}},
        {"big-endian", camera_file(exif_segment(tiff(big))), 8, PixelSize{160, 120}, PixelSize{4000, 3000}},
        {"an orientation as LONG", camera_file(exif_segment(tiff(long_orientation))), 6, PixelSize{160, 120},
         PixelSize{4000, 3000}},
        {"an orientation of another type", camera_file(exif_segment(tiff(text_orientation))), 1, PixelSize{160, 120},
         PixelSize{4000, 3000}},
        {"an orientation outside 1 to 8", camera_file(exif_segment(tiff(nine))), 1, PixelSize{160, 120},
         PixelSize{4000, 3000}},
        {"no orientation", camera_file(exif_segment(tiff(none))), 1, PixelSize{160, 120}, PixelSize{4000, 3000}},
        {"no EXIF", camera_file(jfif, {640, 480}), 1, std::nullopt, PixelSize{640, 480}},
        {"fill bytes before a marker", "\xFF\xD8\xFF\xFF\xFF" + whole.substr(3), 6, PixelSize{160, 120},
         PixelSize{4000, 3000}},
        {"EXIF after another segment", camera_file(jfif + exif_segment(tiff({}))), 6, PixelSize{160, 120},
         PixelSize{4000, 3000}},
        // The frame header lies beyond the bytes read: EXIF's dimensions stand in.
        {"cut off before the frame header", whole.substr(0, 2 + exif_segment(tiff({})).size()), 6, PixelSize{160, 120},
         PixelSize{4000, 3000}},
        {"nothing", std::string(), 1, std::nullopt, std::nullopt},
        {"only the start", std::string("\xFF\xD8", 2), 1, std::nullopt, std::nullopt},
        {"no JPEG", "GIF89a" + whole, 1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CameraHead head = read_camera_head(c.bytes);
        EXPECT_EQ(head.orientation, c.orientation);
        // The thumbnail is checked through the size it states, which shows that the right bytes
        // were found. For an empty one jpeg_frame_size has to return nothing.
        EXPECT_EQ(jpeg_frame_size(head.thumbnail), c.thumbnail);
        EXPECT_EQ(head.photo_size, c.photo);
    }
}

// However the bytes lie, nothing outside them is read and the thumbnail found, if any,
// lies within them.
TEST(CameraHead, BoundedAgainstAnyBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        int orientation;
        bool thumbnail;
    };
    // Builds a complete file that departs from the default layout only by `change`.
    const auto with = [](auto change) {
        Layout l;
        change(l);
        return camera_file(exif_segment(tiff(l)));
    };
    const std::string whole = camera_file(exif_segment(tiff({})));
    // The first FF D9 is the thumbnail's end marker, since camera_file writes none of its own.
    const std::size_t thumbnail_end = whole.find("\xFF\xD9") + 2;
    // The orientation must survive damage that comes after it. The default thumbnail has 17 bytes,
    // so 0xFFFFFFF0 + 17 would wrap to 1 in 32 bits and seem to lie inside, as would 98 +
    // 0xFFFFFFFF, which wraps to 97. A segment length of 40 leaves 32 bytes of TIFF: the
    // orientation entry at 10 to 21 is whole, but the link at 34 is gone. With 65535 entries
    // claimed, the link would lie far behind the bytes. A length of 1 is shorter than the length
    // field itself.
    const std::vector<Case> cases = {
        {"cut off inside the thumbnail", whole.substr(0, thumbnail_end - 3), 6, false},
        {"cut off inside IFD0", whole.substr(0, 4 + 6 + 8 + 2 + 5), 1, false},
        {"a thumbnail far outside", with([](Layout& l) { l.thumbnail_offset = 0xFFFFFFF0; }), 6, false},
        {"a length that wraps around", with([](Layout& l) { l.thumbnail_length = 0xFFFFFFFF; }), 6, false},
        {"a thumbnail of no bytes", with([](Layout& l) { l.thumbnail_length = 0; }), 6, false},
        {"a thumbnail that is no JPEG", with([](Layout& l) { l.thumbnail = "GIF89a........"; }), 6, false},
        {"IFD1 is IFD0 again", with([](Layout& l) { l.ifd1 = 8; }), 6, false},
        {"IFD1 far outside", with([](Layout& l) { l.ifd1 = 0x7FFFFFFF; }), 6, false},
        {"IFD0 claims 65535 entries", with([](Layout& l) { l.ifd0_count = 0xFFFF; }), 6, false},
        {"a segment shorter than its TIFF", camera_file(exif_segment(tiff({}), 40)), 6, false},
        {"a segment length of 1", camera_file(exif_segment(tiff({}), 1)), 1, false},
        {"no TIFF header", camera_file(segment(0xE1, std::string("Exif\0\0XX*\0", 10))), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CameraHead head = read_camera_head(c.bytes);
        EXPECT_EQ(head.orientation, c.orientation);
        EXPECT_EQ(!head.thumbnail.empty(), c.thumbnail);
        if (!head.thumbnail.empty()) {
            // The thumbnail is a view into the bytes passed in, not a copy, so its ends can be
            // checked against theirs, and `c.bytes` must outlive `head`.
            EXPECT_GE(head.thumbnail.data(), c.bytes.data());
            EXPECT_LE(head.thumbnail.data() + head.thumbnail.size(), c.bytes.data() + c.bytes.size());
        }
    }
}

TEST(StripThumbnail, FittedNeverEnlarged) {
    struct Case {
        PixelSize size, expected;
    };
    const PixelSize box{kStripThumbWidth, kStripThumbHeight};
    // The box is 130x97. 1800x900 is limited by its width, giving 130 * 900 / 1800 = 65, and
    // 3000x4000 by its height, giving 3000 * 97 / 4000 = 72.75, rounded to 73. A very narrow
    // picture would come out at 0, as 4 * 97 / 4104 is below one half, so each side is kept at 1
    // or more.
    const std::vector<Case> cases = {
        {{1800, 900}, {130, 65}}, {{100, 50}, {100, 50}}, {{4, 4104}, {1, 97}},
        {{4104, 7}, {130, 1}},    {{130, 97}, {130, 97}}, {{3000, 4000}, {73, 97}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        EXPECT_EQ(fitted(c.size, box), c.expected);
    }
    // Orientation 6 is a quarter turn and swaps the sides; 3 is a half turn and leaves them.
    EXPECT_EQ(turned({160, 120}, 6), (PixelSize{120, 160}));
    EXPECT_EQ(turned({160, 120}, 3), (PixelSize{160, 120}));
}

TEST(StripThumbnail, ServesOnlyWhereItShowsThePhoto) {
    struct Case {
        const char* what;
        PixelSize thumbnail;
        int orientation;
        std::optional<PixelSize> photo;
        bool serves;
    };
    // A thumbnail serves if it fills its place in the box without being enlarged and has the
    // photo's proportions, so 128x96 is too small and 160x120 does not stand for 4000x2250.
    // Turning applies to thumbnail and photo alike: it cannot make 160x120 match 3000x4000. With
    // the photo's size unknown, the thumbnail's own size decides.
    const std::vector<Case> cases = {
        {"a camera's", {160, 120}, 1, PixelSize{4000, 3000}, true},
        {"turned by a quarter", {160, 120}, 6, PixelSize{4000, 3000}, true},
        {"mirrored and turned", {160, 120}, 7, PixelSize{4000, 3000}, true},
        {"exactly the box", {130, 97}, 1, std::nullopt, true},
        {"the photo's size unknown", {160, 120}, 1, std::nullopt, true},
        {"smaller than the box", {128, 96}, 1, PixelSize{4000, 3000}, false},
        {"barred: a wide photo's thumbnail of 4:3", {160, 120}, 1, PixelSize{4000, 2250}, false},
        {"another shape than the photo", {160, 120}, 8, PixelSize{3000, 4000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This JPEG holds no picture data, so the answer has to come from its frame header.
        const std::string stored = small_jpeg(c.thumbnail.width, c.thumbnail.height);
        EXPECT_EQ(camera_thumbnail_serves(CameraHead{c.orientation, stored, c.photo}), c.serves);
    }
    // Start and end markers alone state no size, so such a thumbnail is turned down even with the
    // photo's size unknown. A head without a thumbnail is turned down too.
    EXPECT_FALSE(camera_thumbnail_serves(CameraHead{1, std::string_view("\xFF\xD8\xFF\xD9", 4), std::nullopt}));
    EXPECT_FALSE(camera_thumbnail_serves(CameraHead{}));
}

}  // namespace camera_head_test
