#pragma once
// How legible a line of letters is on a picture: the contrast ratio (as the
// web's accessibility rules define it) between the letters and what lies
// around them.

#include <QImage>
#include <QRect>
#include <QRgb>

#include <functional>

namespace testing_support {

// The relative luminance (sRGB, 0 ... 1) of a pixel.
double luminance(QRgb p);

// The contrast ratio between the letters' pixels (`ink`) in `area` and the
// pixels within two pixels around them, by their mean luminance; 0 when no
// letter is found.
double letterContrast(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& ink);

}  // namespace testing_support
