/*
 * Works out the fade at an album's end and applies it to pictures. EndingFrameGain turns a frame
 * count into seconds for EndingFadeGain, and FadeToBlack scales colours by the result: 25 frames
 * before the last are 1.0 s, gain 0.5.
 */
#include "introoutro/ending.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace album {

double EndingFadeGain(double secondsBeforeEnd) {
    if (!(secondsBeforeEnd > 0)) return 0;  // at or past the end, and NaN
    return std::min(secondsBeforeEnd / kEndingFadeSeconds, 1.0);
}

double EndingFrameGain(long long framesBeforeLast) {
    return EndingFadeGain(static_cast<double>(framesBeforeLast) * kEndingFrameSeconds);
}

void FadeToBlack(QImage& picture, double gain) {
    if (picture.isNull() || gain >= 1) return;
    // The gain becomes a fraction of 256 for a multiply and shift: gain 0.5 gives 128, and a
    // channel of 200 becomes 100.
    const int scale = static_cast<int>(std::lround(std::clamp(gain, 0.0, 1.0) * 256));
    if (picture.format() != QImage::Format_RGB888 && picture.format() != QImage::Format_RGB32 &&
        picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    // Formats other than the three handled are converted first; RGB888 is scaled byte by byte, the
    // others as 32-bit pixels.
    const bool packed = picture.format() != QImage::Format_RGB888;
    for (int y = 0; y < picture.height(); ++y) {
        uchar* line = picture.scanLine(y);
        if (!packed) {
            for (int i = 0; i < picture.width() * 3; ++i) line[i] = uchar((line[i] * scale) >> 8);
            continue;
        }
        auto* pixels = reinterpret_cast<QRgb*>(line);
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = pixels[x];
            pixels[x] = qRgba((qRed(p) * scale) >> 8, (qGreen(p) * scale) >> 8, (qBlue(p) * scale) >> 8, qAlpha(p));
        }
    }
}

}  // namespace album
