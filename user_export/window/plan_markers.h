#pragma once
// The plan's markers stamped into an image: each marker is drawn once, antialiased, into a
// small sprite, and a point is then a copy of that sprite blended into the frame's layer,
// which costs a few dozen pixel operations where a painted circle costs a path. A frame of
// 100 000 points is drawn this way in a few milliseconds.

#include <QColor>
#include <QImage>
#include <cstdint>

namespace user_export {

struct MarkerSprite {
    QImage image;  // premultiplied ARGB, in device pixels
    int half = 0;  // the centre's offset from the top left corner
};

// A filled dot of `radius` logical pixels.
MarkerSprite dot_sprite(const QColor& colour, double radius, qreal device_pixel_ratio);
// A ring of `radius` logical pixels, `width` wide.
MarkerSprite ring_sprite(const QColor& colour, double radius, double width, qreal device_pixel_ratio);

// The pixels of a layer (premultiplied ARGB) that sprites are stamped into, taken once
// per frame.
struct StampLayer {
    explicit StampLayer(QImage& image)
        : bits(reinterpret_cast<std::uint32_t*>(image.bits())),
          stride(image.bytesPerLine() / 4),
          width(image.width()),
          height(image.height()) {}
    std::uint32_t* bits;
    qsizetype stride;
    int width, height;
};

// Blends `sprite` over `layer`, centred at the device pixel (x, y); the part outside the
// layer is left out.
void stamp(const StampLayer& layer, const MarkerSprite& sprite, int x, int y);

}  // namespace user_export
