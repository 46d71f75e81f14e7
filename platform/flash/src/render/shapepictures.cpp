/*
 * Averages a four-times-larger drawing down to device pixels and keeps, for each shape, a few
 * finished pictures with the inputs that made them, most recently used first. find moves a hit to
 * the front, and keep adds at the front and trims from the back, so the picture dropped is the one
 * unused longest. Both lock the same mutex around the mutable list, which lets the const methods
 * change it.
 */
#include "render/shapepictures.h"

#include <cstdint>

namespace swf::render {

QImage downsample4(const QImage& big, QSize size) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    for (int y = 0; y < size.height(); ++y) {
        const uint32_t* rows[4];
        // Output row y reads rows 4y to 4y+3 of the big image, so big needs at least four times as
        // many rows and columns as size.
        for (int k = 0; k < 4; ++k) rows[k] = reinterpret_cast<const uint32_t*>(big.constScanLine(4 * y + k));
        auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Two channels a 64-bit word, 32 bits apart: blue and red in one,
            // green and alpha in the other. Sixteen samples of at most 255
            // add up to at most 4080, so one never spills into the other.
            uint64_t blueRed = 0, greenAlpha = 0;
            for (int k = 0; k < 4; ++k) {
                const uint32_t* samples = rows[k] + 4 * x;
                for (int i = 0; i < 4; ++i) {
                    const uint32_t v = samples[i];
                    // Blue stays in the low bits and red moves from bit 16 up to bit 32; for
                    // 0x80FF4020, 0x20 goes low and 0xFF high, while green 0x40 and alpha 0x80 go
                    // into greenAlpha the same way.
                    blueRed += uint64_t(v & 0xFFu) | (uint64_t(v & 0x00FF0000u) << 16);
                    greenAlpha += uint64_t((v >> 8) & 0xFFu) | (uint64_t(v & 0xFF000000u) << 8);
                }
            }
            // Shifting right by 4 divides each sum of sixteen by 16, rounding down: sixteen
            // samples of 255 sum to 4080 and give 255 again.
            const uint32_t blue = uint32_t(blueRed & 0xFFFFFFFFu) >> 4, red = uint32_t(blueRed >> 32) >> 4;
            const uint32_t green = uint32_t(greenAlpha & 0xFFFFFFFFu) >> 4, alpha = uint32_t(greenAlpha >> 32) >> 4;
            dst[x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
        }
    }
    return out;
}

QImage ShapePictures::find(const Key& key) const {
    std::lock_guard lock(mutex_);
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
        if (it->first == key) {
            // splice relinks the found node at the front without copying its image, so the list
            // stays ordered by last use.
            if (it != pictures_.begin()) pictures_.splice(pictures_.begin(), pictures_, it);
            return pictures_.front().second;
        }
    }
    return {};
}

void ShapePictures::keep(const Key& key, const QImage& picture) const {
    std::lock_guard lock(mutex_);
    pictures_.emplace_front(key, picture);
    while (pictures_.size() > kKept) pictures_.pop_back();
}

}  // namespace swf::render
