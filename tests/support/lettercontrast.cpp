/*
 * Measures how legible letters are. letterContrast splits the area's pixels into ink, as the
 * caller's predicate decides, and non-ink pixels within a 5×5 neighbourhood of ink. It averages
 * each group's luminance() and turns the two means into a ratio from 1 to 21.
 */
#include "lettercontrast.h"

#include <algorithm>
#include <cmath>

namespace testing_support {

double luminance(QRgb p) {
    const auto channel = [](int c) {
        const double v = c / 255.0;
        // Undoes the sRGB transfer curve: values up to 0.03928 are linear, and above that the 2.4
        // power applies. For example, channel 128 gives v ≈ 0.502 and a linear value of about
        // 0.216.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(p)) + 0.7152 * channel(qGreen(p)) + 0.0722 * channel(qBlue(p));
}

double letterContrast(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& ink) {
    double inkSum = 0, aroundSum = 0;
    int inkCount = 0, aroundCount = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (ink(p)) {
                inkSum += luminance(p);
                ++inkCount;
                continue;
            }
            bool nearInk = false;
            // The neighbourhood search stops at the first ink pixel found and skips positions
            // outside the image, so pixels at the image's edge are still tested.
            for (int dy = -2; dy <= 2 && !nearInk; ++dy)
                for (int dx = -2; dx <= 2 && !nearInk; ++dx)
                    nearInk = image.rect().contains(x + dx, y + dy) && ink(image.pixel(x + dx, y + dy));
            if (nearInk) {
                aroundSum += luminance(p);
                ++aroundCount;
            }
        }
    // Fewer than 20 ink pixels, or ink with no non-ink pixel near it, gives 0 instead of a ratio.
    if (inkCount < 20 || aroundCount == 0) return 0;
    const double a = inkSum / inkCount, b = aroundSum / aroundCount;
    // The larger mean goes over the smaller, each plus 0.05, so it does not matter which group is
    // lighter. Black ink (0) on white (1) gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace testing_support
