/*
 * Renders a circle once into a small transparent square and blends such squares into a raw pixel
 * layer. Dots and rings differ only in the pen, brush and reach they hand to a shared helper,
 * which sizes the image and finds its centre. The blend then works without a painter: it clips the
 * square to the layer and mixes 32-bit pixels in integer arithmetic.
 */
#include "window/plan_markers.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace user_export {
namespace {

MarkerSprite sprite_of(double reach, qreal dpr, const std::function<void(QPainter&, QPointF)>& draw) {
    MarkerSprite sprite;
    // The odd side leaves one middle pixel, and the spare pixel gives antialiased edges room:
    // reach 3 at ratio 1.5 makes half 6 and side 13.
    sprite.half = static_cast<int>(std::ceil(reach * dpr)) + 1;
    const int side = 2 * sprite.half + 1;
    sprite.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite.image.fill(Qt::transparent);
    QPainter painter(&sprite.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpr, dpr);
    draw(painter, QPointF(sprite.half + 0.5, sprite.half + 0.5) / dpr);
    return sprite;
}

}  // namespace

MarkerSprite dot_sprite(const QColor& colour, double radius, qreal dpr) {
    return sprite_of(radius, dpr, [&](QPainter& painter, QPointF centre) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre, radius, radius);
    });
}

MarkerSprite ring_sprite(const QColor& colour, double radius, double width, qreal dpr) {
    return sprite_of(radius + width, dpr, [&](QPainter& painter, QPointF centre) {
        painter.setPen(QPen(colour, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
    });
}

void stamp(const StampLayer& layer, const MarkerSprite& sprite, int x, int y) {
    const int left = x - sprite.half, top = y - sprite.half;
    const int side = sprite.image.width();
    // At x 2 with half 6, left is -4 and copying starts at column 4; a sprite wholly outside gets
    // an empty range.
    const int first_column = std::max(0, -left), last_column = std::min(side, layer.width - left);
    const int first_row = std::max(0, -top), last_row = std::min(side, layer.height - top);
    for (int row = first_row; row < last_row; ++row) {
        const auto* source = reinterpret_cast<const std::uint32_t*>(sprite.image.constScanLine(row));
        std::uint32_t* target = layer.bits + (top + row) * layer.stride + left;
        for (int column = first_column; column < last_column; ++column) {
            const std::uint32_t s = source[column];
            const std::uint32_t alpha = s >> 24;
            if (alpha == 0) continue;
            if (alpha == 255) {
                target[column] = s;
                continue;
            }
            // Source over, premultiplied: t = s + t × (1 − αs), two channels at a time.
            const std::uint32_t t = target[column], keep = 255 - alpha;
            // Each product has 16 bits to itself, at most 255 × 254 + 128 = 64898, so no carry
            // reaches the neighbouring channel.
            const std::uint32_t rb = (((t & 0x00FF00FFu) * keep + 0x00800080u) >> 8) & 0x00FF00FFu;
            const std::uint32_t ag = ((((t >> 8) & 0x00FF00FFu) * keep + 0x00800080u) >> 8) & 0x00FF00FFu;
            target[column] = s + rb + (ag << 8);
        }
    }
}

}  // namespace user_export
