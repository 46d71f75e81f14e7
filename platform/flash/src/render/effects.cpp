// Bitmap filters and blend modes on premultiplied ARGB32 layers, and the
// shapes the drawing API makes.

#include "render/effects.h"

#include "render/characters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swf {

namespace {

// The width in device pixels of the box of a blur of `amount` stage pixels:
// the box's ends lie amount - 1 stage pixels apart around the one-pixel
// middle, so on a stage shown larger the box grows by the scale less one (a
// 10-pixel blur on a stage shown at twice its size is a box of 19 pixels,
// whose ramps fall in 19 even steps in the reference player's pictures; at the
// stage's own size the box is as wide as the blur).
double boxWidth(double amount, double scale) {
    // Writing the test as !(amount > 1) also catches NaN, and std::max then turns NaN into 0.
    // Amounts from 0 to 1 scale linearly: 0.5 at scale 2 gives 1.
    if (!(amount > 1)) return std::max(0.0, amount) * scale;  // also a blur that is not a number
    // At scale 1.5, a 10-pixel blur gives a 14.5-pixel box.
    return (amount - 1) * scale + 1;
}

}  // namespace

// Estimates how far, in device pixels, the filters spread a layer's content. Colour matrices add
// nothing, and convolutions add their larger kernel side. Every other filter adds half its wider
// box plus one per pass, plus the scaled distance and one more. For one 10-pixel blur at scale 1:
// 6 + 0 + 1 = 7.
double filterReach(const std::vector<Filter>& filters, double scale) {
    double reach = 0;
    for (const Filter& f : filters) {
        if (f.type == Filter::Type::ColorMatrix) continue;
        if (f.type == Filter::Type::Convolution) {
            reach += std::max(f.matrixX, f.matrixY);
            continue;
        }
        // Zero or huge pass counts are clamped, so the reach stays finite.
        const int passes = std::clamp(f.passes, 1, kMaxFilterPasses);
        const double blur = std::max(boxWidth(f.blurX, scale), boxWidth(f.blurY, scale)) / 2.0 + 1;
        reach += blur * passes + std::abs(f.distance) * scale + 1;
    }
    // Layers stay within a bounded margin of the visible area, whatever a
    // movie asks for.
    return std::min(std::ceil(reach), kMaxFilterReach);
}

namespace render {

namespace {

// ---- planes -------------------------------------------------------------------

// A plane of one channel, 0..255 as floats, the size of the layer.
struct Plane {
    int width = 0, height = 0;
    std::vector<float> v;
    // Zero-filled, in row-major order.
    Plane(int w, int h) : width(w), height(h), v(static_cast<size_t>(w) * static_cast<size_t>(h), 0.f) {}
    // at does no bounds check, so callers must stay inside. get reads 0 outside, so shifted reads
    // see transparency.
    float& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
    float get(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return v[static_cast<size_t>(y) * width + x];
    }
};

// Copies the alpha channel. Rows are read as QRgb, so the image must be 32-bit.
Plane alphaPlane(const QImage& image) {
    Plane p(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) p.at(x, y) = static_cast<float>(qAlpha(row[x]));
    }
    return p;
}

// One box blur of `box` pixels along a row or column, the box centred on each
// pixel: the pixels it covers whole count fully, and the two it covers in part
// (a box of even width reaches half into the pixels at its ends) count by the
// part covered, so that a 30-pixel blur of a 5-pixel line stays symmetric and
// peaks at 5/30, as the reference player's pictures show.
void boxBlurLine(const float* in, float* out, int count, int stride, double box) {
    // A box of one pixel or less, or NaN, just copies the line.
    if (!(box > 1)) {
        for (int i = 0; i < count; ++i) out[i * stride] = in[i * stride];
        return;
    }
    const double half = box / 2;
    // For a box of 30: half is 15, reach is 14 and end is 0.5. That covers 29 whole pixels plus
    // half of each neighbour. For a box of 5, reach is 2 and end is 0.
    const int reach = static_cast<int>(std::floor(half - 0.5));  // pixels covered whole on each side
    const double end = half - (reach + 0.5);                     // the part of the next ones covered
    auto at = [&](int i) { return i >= 0 && i < count ? static_cast<double>(in[i * stride]) : 0.0; };
    double sum = 0;
    // The first window is centred on pixel 0. Pixels outside the line count as 0, so edges fade.
    for (int i = -reach; i <= reach; ++i) sum += at(i);
    // The weights add up to the box width, so a flat area keeps its value.
    const double scale = 1.0 / box;
    for (int i = 0; i < count; ++i) {
        const double ends = end > 0 ? end * (at(i - reach - 1) + at(i + reach + 1)) : 0;
        out[i * stride] = static_cast<float>((sum + ends) * scale);
        // Slides the window one pixel by adding the entering pixel and dropping the leaving one.
        // The cost does not depend on the box width.
        sum += at(i + reach + 1) - at(i - reach);
    }
}

// Each pass blurs rows, then columns, through a scratch buffer and swaps it in. After every step
// the result is in p.v.
void blurPlane(Plane& p, double boxX, double boxY, int passes) {
    if (p.v.empty()) return;
    std::vector<float> tmp(p.v.size());
    for (int pass = 0; pass < passes; ++pass) {
        if (boxX > 1) {
            for (int y = 0; y < p.height; ++y)
                boxBlurLine(p.v.data() + static_cast<size_t>(y) * p.width,
                            tmp.data() + static_cast<size_t>(y) * p.width, p.width, 1, boxX);
            p.v.swap(tmp);
        }
        if (boxY > 1) {
            // Columns use the row width as stride.
            for (int x = 0; x < p.width; ++x) boxBlurLine(p.v.data() + x, tmp.data() + x, p.height, p.width, boxY);
            p.v.swap(tmp);
        }
    }
}

// Blurs every channel of a premultiplied image.
void blurImage(QImage& image, double boxX, double boxY, int passes) {
    // No box wider than one pixel, or no passes, leaves the image untouched.
    if ((boxX <= 1 && boxY <= 1) || passes <= 0) return;
    Plane channel[4] = {Plane(image.width(), image.height()), Plane(image.width(), image.height()),
                        Plane(image.width(), image.height()), Plane(image.width(), image.height())};
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            channel[0].at(x, y) = qAlpha(row[x]);
            channel[1].at(x, y) = qRed(row[x]);
            channel[2].at(x, y) = qGreen(row[x]);
            channel[3].at(x, y) = qBlue(row[x]);
        }
    }
    for (Plane& c : channel) blurPlane(c, boxX, boxY, passes);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            auto q = [&](int i) { return std::clamp(static_cast<int>(channel[i].at(x, y) + 0.5f), 0, 255); };
            const int a = q(0);
            // Each colour is capped at the blurred alpha, so rounding cannot break the
            // premultiplied rule that colour never exceeds alpha.
            row[x] = qRgba(std::min(q(1), a), std::min(q(2), a), std::min(q(3), a), a);
        }
    }
}

// The 256 colours of a gradient filter, straight (not premultiplied).
std::array<Rgba, 256> filterGradient(const std::vector<FilterStop>& stops) {
    // Samples the gradient at t = i/255. Positions before the first stop or past the last take
    // that stop's colour. Between stops, all four channels mix linearly and are rounded. With no
    // stops, the table stays value-initialized.
    std::array<Rgba, 256> table{};
    if (stops.empty()) return table;
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        size_t k = 0;
        while (k + 1 < stops.size() && stops[k + 1].ratio < t) ++k;
        const FilterStop& a = stops[k];
        const FilterStop& b = stops[std::min(k + 1, stops.size() - 1)];
        if (t <= stops.front().ratio) {
            table[i] = stops.front().color;
        } else if (t >= stops.back().ratio) {
            table[i] = stops.back().color;
        } else {
            const double span = b.ratio - a.ratio;
            // Stops at the same ratio take b's colour.
            const double u = span > 0 ? (t - a.ratio) / span : 1;
            auto mix = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * u)); };
            table[i] = {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
                        mix(a.color.a, b.color.a)};
        }
    }
    return table;
}

// Premultiplied colour `c` at coverage `amount` (0..255).
QRgb tinted(Rgba c, float amount) {
    // For c = {255, 0, 0, 128} at amount 255, a is 128 and red is 128: half-transparent red,
    // premultiplied.
    const float a = std::clamp(amount, 0.f, 255.f) * c.a / 255.f;
    auto ch = [&](uint8_t v) { return static_cast<int>(v * a / 255.f + 0.5f); };
    return qRgba(ch(c.r), ch(c.g), ch(c.b), static_cast<int>(a + 0.5f));
}

// Source-over on premultiplied pixels: top plus bottom scaled by what top leaves uncovered. An
// opaque top hides the bottom entirely.
QRgb over(QRgb top, QRgb bottom) {
    const int inv = 255 - qAlpha(top);
    auto ch = [&](int t, int b) { return std::min(255, t + (b * inv + 127) / 255); };
    return qRgba(ch(qRed(top), qRed(bottom)), ch(qGreen(top), qGreen(bottom)), ch(qBlue(top), qBlue(bottom)),
                 ch(qAlpha(top), qAlpha(bottom)));
}

// Scales all four channels, which fades a premultiplied pixel without shifting its hue.
QRgb scaled(QRgb c, float factor) {
    auto ch = [&](int v) { return std::clamp(static_cast<int>(v * factor + 0.5f), 0, 255); };
    return qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), ch(qAlpha(c)));
}

// Shadows, glows and their gradient forms: the object's alpha (inverted for
// an inner one) blurred, moved, strengthened and coloured, then combined with
// the object.
void shadowFilter(QImage& image, const Filter& f, double scale) {
    // Inner kinds invert the alpha before blurring, so the shadow grows inward from the edges. The
    // blurred plane is read at (x - dx, y - dy), so the shadow appears moved by the offset. The
    // offset comes from angle in radians and distance times scale, rounded. Strength multiplies
    // the coverage, which is then clamped to 255.
    const Plane source = alphaPlane(image);
    Plane blurred = source;
    if (f.inner)
        for (float& v : blurred.v) v = 255 - v;
    // At least one pass is made, even when passes is zero.
    blurPlane(blurred, boxWidth(f.blurX, scale), boxWidth(f.blurY, scale), std::max(1, f.passes));
    const int dx = static_cast<int>(std::lround(std::cos(f.angle) * f.distance * scale));
    const int dy = static_cast<int>(std::lround(std::sin(f.angle) * f.distance * scale));
    // Only GradientGlow uses the table; drop shadows and glows use f.color.
    const bool gradient = f.type == Filter::Type::GradientGlow;
    const std::array<Rgba, 256> table = gradient ? filterGradient(f.stops) : std::array<Rgba, 256>{};
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Outside the layer an inner shadow sees no object (full shadow).
            float amount = f.inner && (x - dx < 0 || y - dy < 0 || x - dx >= image.width() || y - dy >= image.height())
                               ? 255.f
                               : blurred.get(x - dx, y - dy);
            amount = std::clamp(amount * static_cast<float>(f.strength), 0.f, 255.f);
            QRgb shadow;
            if (gradient) {
                // Coverage picks the table entry: full coverage picks entry 255, the gradient's
                // end. The entry's alpha becomes the tint amount.
                const Rgba c = table[static_cast<int>(amount + 0.5f)];
                shadow = tinted({c.r, c.g, c.b, 255}, c.a);
            } else {
                shadow = tinted(f.color, amount);
            }
            const QRgb object = row[x];
            const float cover = source.get(x, y) / 255.f;
            if (f.inner) {
                // Inside shadows are masked by the object's coverage, so half coverage halves the
                // shadow.
                const QRgb inside = scaled(shadow, cover);
                row[x] = f.knockout || f.hideObject ? inside : over(inside, object);
            } else if (f.knockout) {
                // An outer knockout keeps the shadow only where the object is not.
                row[x] = scaled(shadow, 1 - cover);
            } else if (f.hideObject) {
                row[x] = shadow;
            } else {
                // The object is drawn over its own shadow.
                row[x] = over(object, shadow);
            }
        }
    }
}

// Bevels: the blurred alpha seen from the light (highlight) and from the
// other side (shadow); inner bevels stay inside the object, outer ones
// outside, full ones both.
void bevelFilter(QImage& image, const Filter& f, double scale) {
    // Compares the blurred alpha at points on opposite sides along the angle. A positive
    // difference draws the highlight, a negative one the shadow colour. Gradient bevels map the
    // difference to the table instead.
    const Plane source = alphaPlane(image);
    Plane blurred = source;
    blurPlane(blurred, boxWidth(f.blurX, scale), boxWidth(f.blurY, scale), std::max(1, f.passes));
    const int dx = static_cast<int>(std::lround(std::cos(f.angle) * f.distance * scale));
    const int dy = static_cast<int>(std::lround(std::sin(f.angle) * f.distance * scale));
    const bool gradient = f.type == Filter::Type::GradientBevel;
    const std::array<Rgba, 256> table = gradient ? filterGradient(f.stops) : std::array<Rgba, 256>{};
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const float lit = blurred.get(x + dx, y + dy), shaded = blurred.get(x - dx, y - dy);
            const float difference = std::clamp((lit - shaded) * static_cast<float>(f.strength), -255.f, 255.f);
            QRgb bevel;
            if (gradient) {
                // A fully lit edge, difference 255, picks entry 0. A fully shaded one picks entry
                // 255, and a flat area picks the middle.
                const Rgba c = table[std::clamp(static_cast<int>(127.5f - difference / 2), 0, 255)];
                bevel = tinted({c.r, c.g, c.b, 255}, c.a);
            } else {
                bevel = difference > 0 ? tinted(f.highlight, difference) : tinted(f.color, -difference);
            }
            const float cover = source.get(x, y) / 255.f;
            // An on-top bevel is kept everywhere. An inner one is kept only where the object
            // covers, and an outer one only where it does not.
            const float keep = f.onTop ? 1.f : f.inner ? cover : 1 - cover;
            bevel = scaled(bevel, keep);
            const QRgb object = row[x];
            if (f.knockout) row[x] = bevel;
            else if (f.inner || f.onTop) row[x] = over(bevel, object);
            else row[x] = over(object, bevel);
        }
    }
}

// Applies a 4x5 matrix to straight colour from 0 to 255. The rows give red, green, blue and alpha,
// and the fifth column is an offset. Pixels are unpremultiplied first and premultiplied
// afterwards. For example, a red row of [0.5, 0, 0, 0, 0] halves red.
void colorMatrixFilter(QImage& image, const Filter& f) {
    const auto& m = f.matrix;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = qUnpremultiply(row[x]);
            const double in[4] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p)), double(qAlpha(p))};
            int out[4];
            for (int c = 0; c < 4; ++c) {
                const double v = m[c * 5] * in[0] + m[c * 5 + 1] * in[1] + m[c * 5 + 2] * in[2] + m[c * 5 + 3] * in[3] +
                                 m[c * 5 + 4];
                out[c] = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
            }
            row[x] = qPremultiply(qRgba(out[0], out[1], out[2], out[3]));
        }
    }
}

void convolutionFilter(QImage& image, const Filter& f) {
    // A kernel whose size does not match matrixX times matrixY leaves the image unchanged.
    if (f.matrixX <= 0 || f.matrixY <= 0 || f.kernel.size() != static_cast<size_t>(f.matrixX * f.matrixY)) return;
    // Reads come from a copy, so outputs already written never feed later pixels.
    const QImage source = image.copy();
    // A divisor of 0 is treated as 1.
    const double divisor = f.divisor == 0 ? 1 : f.divisor;
    const QRgb outside = qRgba(f.defaultColor.r, f.defaultColor.g, f.defaultColor.b, f.defaultColor.a);
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < f.matrixY; ++j) {
                for (int i = 0; i < f.matrixX; ++i) {
                    // The kernel is anchored at matrixX/2: a 4-wide kernel reads from 2 pixels
                    // left to 1 pixel right.
                    int sx = x + i - f.matrixX / 2, sy = y + j - f.matrixY / 2;
                    QRgb p;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
                        // Outside the image, clamp repeats the nearest edge pixel. Otherwise
                        // defaultColor is used as a straight colour.
                        if (!f.clamp) {
                            p = outside;
                        } else {
                            sx = std::clamp(sx, 0, w - 1), sy = std::clamp(sy, 0, h - 1);
                            p = qUnpremultiply(reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx]);
                        }
                    } else {
                        p = qUnpremultiply(reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx]);
                    }
                    const double k = f.kernel[static_cast<size_t>(j * f.matrixX + i)];
                    sum[0] += k * qRed(p), sum[1] += k * qGreen(p), sum[2] += k * qBlue(p), sum[3] += k * qAlpha(p);
                }
            }
            const QRgb self = qUnpremultiply(reinterpret_cast<const QRgb*>(source.constScanLine(y))[x]);
            // Results are cut toward zero after dividing and adding bias, then clamped.
            auto ch = [&](double v) { return std::clamp(static_cast<int>(v / divisor + f.bias), 0, 255); };
            // preserveAlpha keeps each pixel's own alpha.
            const int a = f.preserveAlpha ? qAlpha(self) : ch(sum[3]);
            row[x] = qPremultiply(qRgba(ch(sum[0]), ch(sum[1]), ch(sum[2]), a));
        }
    }
}

// ---- blending -------------------------------------------------------------------

float blendChannel(BlendMode mode, float s, float d) {
    // Works on straight colours from 0 to 1, with s the source and d the destination. Modes not
    // listed return the source.
    switch (mode) {
    case BlendMode::Multiply:
        return s * d;
    case BlendMode::Screen:
        return s + d - s * d;
    case BlendMode::Lighten:
        return std::max(s, d);
    case BlendMode::Darken:
        return std::min(s, d);
    case BlendMode::Difference:
        return std::abs(s - d);
    case BlendMode::Add:
        return std::min(1.f, s + d);
    case BlendMode::Subtract:
        return std::max(0.f, d - s);
    case BlendMode::Overlay:
        return d <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case BlendMode::HardLight:
        // The same formula as Overlay, with the choice made by the source instead of the
        // destination.
        return s <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    default:
        return s;
    }
}

// Blends premultiplied pixels. A fully transparent source leaves the destination as it is.
// Separable modes use s(1 - ad) + d(1 - as) + as·ad·B on straight colours, with alpha as + ad -
// as·ad. So multiplying an opaque white source onto an opaque colour leaves that colour. Invert,
// Alpha, Erase, Add and Subtract have their own rules below.
QRgb blendPixel(BlendMode mode, QRgb src, QRgb dst) {
    const float as = qAlpha(src) / 255.f, ad = qAlpha(dst) / 255.f;
    if (as <= 0) return dst;
    const float sc[3] = {qRed(src) / 255.f, qGreen(src) / 255.f, qBlue(src) / 255.f};
    const float dc[3] = {qRed(dst) / 255.f, qGreen(dst) / 255.f, qBlue(dst) / 255.f};
    float out[3];
    float a = as + ad - as * ad;
    switch (mode) {
    case BlendMode::Invert:
        // On an opaque destination under an opaque source, this gives 1 - dc, the inverted colour.
        // The destination's alpha is kept.
        for (int i = 0; i < 3; ++i) out[i] = dc[i] * (1 - as) + as * (ad - dc[i]);
        a = ad;
        break;
    case BlendMode::Alpha:
        for (int i = 0; i < 3; ++i) out[i] = dc[i] * as;
        // Keeps the destination only as far as the source covers it.
        a = ad * as;
        break;
    case BlendMode::Erase:
        for (int i = 0; i < 3; ++i) out[i] = dc[i] * (1 - as);
        // Removes the destination as far as the source covers it.
        a = ad * (1 - as);
        break;
    case BlendMode::Add:
        // Straight sums and differences of the premultiplied values.
        for (int i = 0; i < 3; ++i) out[i] = std::min(1.f, sc[i] + dc[i]);
        a = std::min(1.f, as + ad);
        break;
    case BlendMode::Subtract:
        for (int i = 0; i < 3; ++i) out[i] = std::max(0.f, dc[i] - sc[i]);
        a = std::min(1.f, as + ad);
        break;
    default:
        for (int i = 0; i < 3; ++i) {
            const float s = sc[i] / as, d = ad > 0 ? dc[i] / ad : 0;
            out[i] = sc[i] * (1 - ad) + dc[i] * (1 - as) + as * ad * blendChannel(mode, s, d);
        }
        break;
    }
    auto q = [](float v) { return std::clamp(static_cast<int>(v * 255 + 0.5f), 0, 255); };
    const int qa = q(a);
    // Colour is capped at alpha to stay valid premultiplied.
    return qRgba(std::min(q(out[0]), qa), std::min(q(out[1]), qa), std::min(q(out[2]), qa), qa);
}

// The Qt composition mode for each blend mode, used when pixels cannot be written directly. Modes
// without a case, such as Invert and Subtract, draw with SourceOver.
QPainter::CompositionMode compositionFor(BlendMode mode) {
    switch (mode) {
    case BlendMode::Multiply:
        return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen:
        return QPainter::CompositionMode_Screen;
    case BlendMode::Lighten:
        return QPainter::CompositionMode_Lighten;
    case BlendMode::Darken:
        return QPainter::CompositionMode_Darken;
    case BlendMode::Difference:
        return QPainter::CompositionMode_Difference;
    case BlendMode::Add:
        return QPainter::CompositionMode_Plus;
    case BlendMode::Overlay:
        return QPainter::CompositionMode_Overlay;
    case BlendMode::HardLight:
        return QPainter::CompositionMode_HardLight;
    case BlendMode::Alpha:
        return QPainter::CompositionMode_DestinationIn;
    case BlendMode::Erase:
        return QPainter::CompositionMode_DestinationOut;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

}  // namespace

// Whole-pixel boxes.
void blurLayer(QImage& layer, int boxX, int boxY, int passes) { blurImage(layer, boxX, boxY, passes); }

// Returns only the coloured blurred alpha as a new image of the layer's size. The boxes are
// already in device pixels, and no offset is applied. The layer itself is not changed.
QImage outerShadow(const QImage& layer, const Filter& f, int boxX, int boxY) {
    Plane blurred = alphaPlane(layer);
    blurPlane(blurred, boxX, boxY, std::max(1, f.passes));
    QImage out(layer.size(), QImage::Format_ARGB32_Premultiplied);
    const bool gradient = f.type == Filter::Type::GradientGlow;
    const std::array<Rgba, 256> table = gradient ? filterGradient(f.stops) : std::array<Rgba, 256>{};
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // x and y stay within the layer's size, which is the plane's size, so the unchecked
            // read is in range.
            const float amount = std::clamp(blurred.at(x, y) * static_cast<float>(f.strength), 0.f, 255.f);
            if (gradient) {
                const Rgba c = table[static_cast<int>(amount + 0.5f)];
                row[x] = tinted({c.r, c.g, c.b, 255}, c.a);
            } else {
                row[x] = tinted(f.color, amount);
            }
        }
    }
    return out;
}

// Applies filters in list order, each to the result of the previous one. scale turns stage blur
// amounts and distances into device pixels.
void applyFilters(QImage& layer, const std::vector<Filter>& filters, double scale) {
    for (const Filter& f : filters) {
        switch (f.type) {
        case Filter::Type::Blur:
            // f.passes is passed as given, so zero passes means no blur.
            blurImage(layer, boxWidth(f.blurX, scale), boxWidth(f.blurY, scale), f.passes);
            break;
        case Filter::Type::DropShadow:
        case Filter::Type::Glow:
        case Filter::Type::GradientGlow:
            shadowFilter(layer, f, scale);
            break;
        case Filter::Type::Bevel:
        case Filter::Type::GradientBevel:
            bevelFilter(layer, f, scale);
            break;
        case Filter::Type::ColorMatrix:
            colorMatrixFilter(layer, f);
            break;
        case Filter::Type::Convolution:
            convolutionFilter(layer, f);
            break;
        }
    }
}

// Draws the layer at a device position: the painter's transform is reset, and save and restore
// undo that, the opacity and the mode. Normal and Layer draw plainly. Other modes use Qt
// composition unless the painter targets an unshared premultiplied image. In that case, pixels are
// blended by blendPixel.
void compositeLayer(QPainter& painter, const QPoint& at, const QImage& layer, BlendMode mode, double opacity) {
    painter.save();
    painter.resetTransform();
    painter.setOpacity(opacity);
    // An Image device is a QImage, so the cast holds.
    QImage* target = painter.device()->devType() == QInternal::Image ? static_cast<QImage*>(painter.device()) : nullptr;
    const bool plain = mode == BlendMode::Normal || mode == BlendMode::Layer;
    // Pixels are written in place only into an image of our format that no
    // copy shares (writing would otherwise detach it from the painter).
    if (plain || !target || target->format() != QImage::Format_ARGB32_Premultiplied || !target->isDetached()) {
        if (!plain) painter.setCompositionMode(compositionFor(mode));
        painter.drawImage(at, layer);
        painter.restore();
        return;
    }
    // Blend modes Qt has no exact form of are done here, pixel by pixel,
    // within the painter's clip.
    QRegion area(QRect(at, layer.size()));
    // The area is limited to the layer, the target and the clip, so the src and dst indexing below
    // stays in range.
    area &= QRegion(QRect(0, 0, target->width(), target->height()));
    if (painter.hasClipping()) area &= painter.clipRegion();
    // Pixels written by hand bypass the painter's opacity, so the source is faded here instead.
    const float fade = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* dst = reinterpret_cast<QRgb*>(target->scanLine(y));
            const auto* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y - at.y()));
            for (int x = r.left(); x <= r.right(); ++x) {
                QRgb s = src[x - at.x()];
                if (fade < 1) s = scaled(s, fade);
                dst[x] = blendPixel(mode, s, dst[x]);
            }
        }
    }
    painter.restore();
}

// ---- drawing API shapes ----------------------------------------------------------

namespace {

FillStyle fillOf(const DrawingPaint& paint) {
    FillStyle f;
    f.color = paint.color;
    switch (paint.kind) {
    case DrawingPaint::Kind::Solid:
        f.type = FillStyle::Solid;
        break;
    case DrawingPaint::Kind::Linear:
        f.type = FillStyle::Linear;
        break;
    case DrawingPaint::Kind::Radial:
        // A non-zero focal ratio makes a focal gradient.
        f.type = paint.focal != 0 ? FillStyle::Focal : FillStyle::Radial;
        break;
    }
    f.matrix = paint.matrix;
    for (const FilterStop& s : paint.stops) f.stops.push_back({s.ratio, s.color});
    f.spread = paint.spread;
    f.interpolation = paint.interpolation;
    // A script's focal ratio is kept as a movie file keeps it: in 1/256
    // steps, cut toward zero.
    f.focal = std::trunc(paint.focal * 256) / 256;
    return f;
}

}  // namespace

}  // namespace render

// Builds a shape from drawing-API parts in order. Lines join the current layer, and a fill starts
// a new layer once the current one holds anything. So fill, line, fill gives layers [fill, line]
// and [fill]. Each layer's style indices count from 0 in its own lists. Bounds are the union of
// control-point boxes.
std::shared_ptr<const CharacterDef> makeDrawingShape(const std::vector<DrawingPart>& parts) {
    auto shape = std::make_shared<render::ShapeDef>();
    QRectF bounds;
    render::ShapeLayer* layer = nullptr;
    for (const DrawingPart& part : parts) {
        // A fill opens a new layer so that it covers the lines drawn before it.
        if (!layer || (!part.isLine && (!layer->fills.empty() || !layer->lines.empty()))) {
            shape->layers.emplace_back();
            layer = &shape->layers.back();
        }
        QRectF box = part.path.controlPointRect();
        if (part.isLine) {
            render::LineStyle line;
            line.width = part.width;
            line.color = part.paint.color;
            line.startCap = part.cap;
            line.join = part.join;
            line.miterLimit = part.miterLimit;
            line.noHScale = part.noHScale;
            line.noVScale = part.noVScale;
            layer->lineStyles.push_back(line);
            layer->lines.emplace_back(static_cast<int>(layer->lineStyles.size()) - 1, part.path);
            // A line's box grows by half its width plus 20 on every side.
            const double half = part.width / 2 + 20;
            box.adjust(-half, -half, half, half);
        } else {
            layer->fillStyles.push_back(render::fillOf(part.paint));
            QPainterPath path = part.path;
            // Fills are closed and use the even-odd rule.
            path.closeSubpath();
            path.setFillRule(Qt::OddEvenFill);
            layer->fills.emplace_back(static_cast<int>(layer->fillStyles.size()) - 1, path);
        }
        bounds = bounds.isNull() ? box : bounds.united(box);
    }
    // Stored as left, right, top, bottom.
    shape->shapeBounds = {bounds.left(), bounds.right(), bounds.top(), bounds.bottom()};
    return shape;
}

}  // namespace swf
