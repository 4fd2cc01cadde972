// The camera-like photos of photo_maker: libvips reads them with their orientation, and
// the EXIF thumbnail lies where IFD1's tags say, read here by a reader of its own.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "photo_maker.h"

namespace {

struct Unref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

// The image reads from the caller's bytes without copying them, and pixels are decoded on demand,
// so the string must outlive the returned image. A null result means that libvips could not open
// the bytes as an image.
Image decoded(const std::string& jpeg) {
    return Image(vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr));
}

// The TIFF block of the APP1 "Exif" segment that starts the file, as a viewer finds it.
struct Tiff {
    std::string bytes;

    std::uint32_t read(std::size_t at, int size) const {
        if (at + size > bytes.size()) throw std::out_of_range("past the TIFF block");
        std::uint32_t v = 0;
        // Little-endian: the last byte is shifted in first, so the bytes 12 01 give 0x0112.
        for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    }
    // tag -> value of the IFD at `offset` (one-count SHORT or LONG entries), and the next IFD.
    std::map<std::uint16_t, std::uint32_t> ifd(std::uint32_t offset, std::uint32_t* next) const {
        std::map<std::uint16_t, std::uint32_t> tags;
        const std::uint32_t count = read(offset, 2);
        for (std::uint32_t i = 0; i < count; ++i) {
            // An IFD is a two-byte count, entries of 12 bytes each, then four bytes for the next
            // IFD. With the IFD at 8, entry 1 starts at 8 + 2 + 12 = 22.
            const std::size_t entry = offset + 2 + 12 * i;
            // An entry has its tag at 0, type at 2, count at 4 and value at 8. Type 3 is SHORT and
            // fills two bytes of the value; other types are read as four.
            tags[static_cast<std::uint16_t>(read(entry, 2))] = read(entry + 8, read(entry + 2, 2) == 3 ? 2 : 4);
        }
        *next = read(offset + 2 + 12 * count, 4);
        return tags;
    }
};

std::optional<std::pair<std::size_t, Tiff>> exif_block(const std::string& jpeg) {
    if (jpeg.compare(0, 4, "\xFF\xD8\xFF\xE1") != 0 || jpeg.compare(6, 6, std::string("Exif\0\0", 6)) != 0) {
        return std::nullopt;
    }
    // The big-endian segment length counts its own two bytes and the six of the Exif mark. Less
    // these 8 it is the length of the TIFF block, which starts at 4 + 2 + 6 = 12.
    const std::size_t length = (static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]);
    return std::pair{std::size_t{12}, Tiff{jpeg.substr(12, length - 8)}};
}

class CameraPhoto : public testing::TestWithParam<int> {
protected:
    // A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(photo_maker::start()); }
};

TEST_P(CameraPhoto, ReadsWithItsOrientationAndThumbnail) {
    const int orientation = GetParam();
    const std::string jpeg = photo_maker::make_camera_jpeg(640, 480, 7, orientation);
    ASSERT_FALSE(jpeg.empty());

    const Image image = decoded(jpeg);
    ASSERT_TRUE(image) << vips_error_buffer();
    EXPECT_EQ(vips_image_get_width(image.get()), 640);
    EXPECT_EQ(vips_image_get_height(image.get()), 480);
    int read_orientation = 0;
    ASSERT_EQ(vips_image_get_int(image.get(), VIPS_META_ORIENTATION, &read_orientation), 0);
    EXPECT_EQ(read_orientation, orientation);
    // The pixels decode whole, not only the header.
    double mean = 0;
    ASSERT_EQ(vips_avg(image.get(), &mean, nullptr), 0) << vips_error_buffer();

    const auto block = exif_block(jpeg);
    ASSERT_TRUE(block) << "no APP1 Exif segment right after the start of the file";
    const auto& [tiff_start, tiff] = *block;
    // "II" announces little-endian numbers, the one order that read() handles.
    ASSERT_EQ(tiff.bytes.compare(0, 4, std::string("II*\0", 4)), 0);
    std::uint32_t ifd1 = 0, none = 0;
    // The four bytes at 4 hold the offset of IFD0. at() throws on an absent tag, which fails the
    // test.
    const auto ifd0 = tiff.ifd(tiff.read(4, 4), &ifd1);
    EXPECT_EQ(ifd0.at(0x0112), static_cast<std::uint32_t>(orientation));
    const auto exif_ifd = tiff.ifd(ifd0.at(0x8769), &none);
    EXPECT_EQ(exif_ifd.at(0xA002), 640u);
    EXPECT_EQ(exif_ifd.at(0xA003), 480u);
    ASSERT_NE(ifd1, 0u) << "no IFD1";
    const auto thumbnail_tags = tiff.ifd(ifd1, &none);
    EXPECT_EQ(thumbnail_tags.at(0x0103), 6u);  // JPEG
    const std::uint32_t offset = thumbnail_tags.at(0x0201), length = thumbnail_tags.at(0x0202);
    // Checked first, since substr would quietly shorten a thumbnail that runs past the block.
    ASSERT_LE(offset + length, tiff.bytes.size());
    EXPECT_LE(tiff_start + offset + length, 64u * 1024) << "a viewer reads the thumbnail from the first 64 KiB";

    const std::string thumbnail = tiff.bytes.substr(offset, length);
    // A JPEG starts with FF D8 and ends with FF D9, so both the offset and the length must be
    // exact.
    EXPECT_EQ(thumbnail.compare(0, 2, "\xFF\xD8"), 0);
    EXPECT_EQ(thumbnail.compare(thumbnail.size() - 2, 2, "\xFF\xD9"), 0);
    const Image small = decoded(thumbnail);
    ASSERT_TRUE(small) << vips_error_buffer();
    EXPECT_EQ(vips_image_get_width(small.get()), photo_maker::kCameraThumbnailWidth);
    EXPECT_EQ(vips_image_get_height(small.get()), photo_maker::kCameraThumbnailHeight);
}

// The end is exclusive: orientations 1 to 8.
INSTANTIATE_TEST_SUITE_P(EveryOrientation, CameraPhoto, testing::Range(1, 9));

TEST(CameraPhotoBounds, OrientationOutsideOneToEightMakesNoPhoto) {
    ASSERT_TRUE(photo_maker::start());
    EXPECT_TRUE(photo_maker::make_camera_jpeg(64, 48, 1, 0).empty());
    EXPECT_TRUE(photo_maker::make_camera_jpeg(64, 48, 1, 9).empty());
}

}  // namespace
