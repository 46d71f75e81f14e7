// Drawing of a RenderNode tree with QPainter.

#include "swf/render.h"
#include "render/characters.h"
#include "render/effects.h"
#include "render/raster.h"
#include "render/shapepictures.h"
#include "swf/codes.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace swf {

namespace {

using render::BitmapDef;
using render::FillStyle;
using render::LineStyle;
using render::ShapeDef;

// Deeper trees are not drawn: a corrupt or runaway movie cannot exhaust the stack.
constexpr int kMaxNesting = 64;

struct Context {
    QPainter& painter;
    Quality quality;
    double stageScale;    // device pixels per stage pixel
    double hairline = 1;  // device pixels of a one-pixel line
};

QColor colorOf(Rgba c, const ColorTransform& cx) { return (cx.isIdentity() ? c : cx.apply(c)).toQColor(); }

// sRGB <-> linear light, for gradients that interpolate in linear RGB.
double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double fromLinear(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// The 256 colours of a gradient, premultiplied, as a Flash player tabulates
// them. The stops are taken in file order: entries up to the first stop's
// ratio have its colour; each following stop lands on its ratio's entry, or
// on the entry after the last one written when its ratio is not above it,
// and the entries in between are interpolated between the two stops' ratios
// (in RGB or, when the gradient asks, in linear RGB); entries after the last
// stop have its colour.
std::array<QRgb, 256> gradientTable(const FillStyle& style, const ColorTransform& cx) {
    std::array<QRgb, 256> table{};
    std::vector<render::GradientStop> stops = style.stops;
    if (stops.empty()) return table;
    for (auto& stop : stops)
        if (!cx.isIdentity()) stop.color = cx.apply(stop.color);
    auto premultiplied = [](Rgba c) { return qPremultiply(qRgba(c.r, c.g, c.b, c.a)); };
    auto mix = [&](const Rgba& a, const Rgba& b, double t) {
        auto channel = [&](uint8_t x, uint8_t y) {
            if (style.interpolation == code::kInterpolationLinearRgb) {
                const double v = fromLinear(toLinear(x / 255.0) * (1 - t) + toLinear(y / 255.0) * t);
                return static_cast<uint8_t>(std::clamp(v * 255 + 0.5, 0.0, 255.0));
            }
            return static_cast<uint8_t>(x + (y - x) * t);
        };
        return Rgba{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b),
                    static_cast<uint8_t>(a.a + (b.a - a.a) * t)};
    };
    auto entryOf = [](double ratio) { return static_cast<int>(std::lround(std::clamp(ratio, 0.0, 1.0) * 255)); };
    int written = entryOf(stops.front().ratio);
    for (int i = 0; i <= written; ++i) table[static_cast<size_t>(i)] = premultiplied(stops.front().color);
    for (size_t k = 1; k < stops.size() && written < 255; ++k) {
        const int from = entryOf(stops[k - 1].ratio), nominal = entryOf(stops[k].ratio);
        const int to = std::max(nominal, written + 1);
        for (int i = written + 1; i <= to; ++i) {
            const double t =
                nominal > from ? std::clamp(static_cast<double>(i - from) / (nominal - from), 0.0, 1.0) : 1;
            table[static_cast<size_t>(i)] = premultiplied(mix(stops[k - 1].color, stops[k].color, t));
        }
        written = to;
    }
    for (int i = written + 1; i < 256; ++i) table[static_cast<size_t>(i)] = premultiplied(stops.back().color);
    return table;
}

// The gradient's table as stops for Qt's radial gradients, each entry a
// band of its own colour: entry i holds from (i + 0.5)/256 to (i + 1.5)/256,
// where the reference player's radial lookup shows it.
QGradientStops gradientStops(const FillStyle& style, const ColorTransform& cx) {
    const std::array<QRgb, 256> table = gradientTable(style, cx);
    QGradientStops stops;
    stops.reserve(512);
    for (int i = 0; i < 256; ++i) {
        const QColor color = QColor::fromRgba(qUnpremultiply(table[static_cast<size_t>(i)]));
        const double from = std::min((i + 0.5) / 256, 1.0), to = std::min((i + 1.5) / 256 - 1e-7, 1.0);
        if (!stops.isEmpty() && from <= stops.back().first) continue;
        stops.append({from, color});
        if (to > from) stops.append({to, color});
    }
    return stops;
}

// A linear gradient as a texture of its 256 colours: a pixel takes entry
// floor(t * 256) of the table for its position t (0..1) across the gradient
// square, exactly as a Flash player picks it. Pad spread extends the end
// colours 15 squares to each side; reflect and repeat repeat the texture.
QBrush linearGradientBrush(const FillStyle& style, const ColorTransform& cx, const QTransform& toDevice) {
    const std::array<QRgb, 256> table = gradientTable(style, cx);
    constexpr int kPad = 15 * 256;
    const int width = style.spread == code::kSpreadReflect  ? 512
                      : style.spread == code::kSpreadRepeat ? 256
                                                            : 256 + 2 * kPad;
    const int offset = style.spread == code::kSpreadPad ? kPad : 0;
    QImage ramp(width, 1, QImage::Format_ARGB32_Premultiplied);
    auto* line = reinterpret_cast<QRgb*>(ramp.scanLine(0));
    for (int x = 0; x < width; ++x) {
        const int i = x - offset;
        if (style.spread == code::kSpreadReflect) line[x] = x < 256 ? table[x] : table[511 - x];
        else line[x] = table[std::clamp(i, 0, 255)];
    }
    QBrush brush(ramp);
    // Texture pixels to gradient space: 128 twips a pixel, entry 0 at -16384;
    // one texture row stretched over any height.
    const QTransform toSquare(128, 0, 0, 1 << 20, -16384 - offset * 128.0, -(1 << 19));
    brush.setTransform(toSquare * style.matrix.toQTransform() * toDevice);
    return brush;
}

// A focal radial gradient over the device pixels of `rect`, worked out at each
// pixel centre: the ray from the focal point through the centre meets the
// gradient's circle (radius 16384 in gradient space) at Q, the position is
// t = |P - F| / |Q - F|, spread by pad, reflect or repeat, and the pixel takes
// the table's colour at t, blended between the two nearest entries (the
// reference player's low-quality pictures show smooth focal ramps, no bands
// of one entry's colour). The focal point
// stays within 0.98 of the radius, where the reference player keeps it.
QImage focalGradientImage(const FillStyle& style, const ColorTransform& cx, const QTransform& toDevice,
                          const QRect& rect) {
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    bool invertible = false;
    const QTransform toGradient = (style.matrix.toQTransform() * toDevice).inverted(&invertible);
    if (!invertible) {
        image.fill(Qt::transparent);
        return image;
    }
    const std::array<QRgb, 256> table = gradientTable(style, cx);
    constexpr double kRadius = 16384;
    const double fx = std::clamp(style.focal, -0.98, 0.98) * kRadius;
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            const QPointF p = toGradient.map(QPointF(rect.x() + x + 0.5, rect.y() + y + 0.5));
            const double dx = p.x() - fx, dy = p.y();
            const double length = std::hypot(dx, dy);
            double t = 0;
            if (length > 0) {
                // Distance s along the unit direction d from F to the circle:
                // s^2 + 2 s (F.d) + |F|^2 - R^2 = 0.
                const double fd = fx * dx / length;
                const double s = -fd + std::sqrt(std::max(0.0, fd * fd - fx * fx + kRadius * kRadius));
                t = s > 0 ? length / s : 0;
            }
            if (style.spread == code::kSpreadReflect) {
                t = std::fmod(t, 2.0);
                if (t > 1) t = 2 - t;
            } else if (style.spread == code::kSpreadRepeat) {
                t -= std::floor(t);
            }
            // Entry i sits at t = (i + 0.5) / 256; between two entries the
            // colour is blended, rounded to the nearest level.
            const double u = std::clamp(t * 256 - 0.5, 0.0, 255.0);
            const int i0 = static_cast<int>(u), i1 = std::min(i0 + 1, 255);
            const double f = u - i0;
            const QRgb a = table[static_cast<size_t>(i0)], b = table[static_cast<size_t>(i1)];
            auto blend = [f](int from, int to) { return static_cast<int>(from + (to - from) * f + 0.5); };
            line[x] = qRgba(blend(qRed(a), qRed(b)), blend(qGreen(a), qGreen(b)), blend(qBlue(a), qBlue(b)),
                            blend(qAlpha(a), qAlpha(b)));
        }
    }
    return image;
}

// The brush of a fill style; `toDevice` maps the shape's twips to where the
// painter draws (identity when the painter already has the shape's transform).
// The larger scale of a matrix (its largest singular value).
double maxScaleOf(const QTransform& m) {
    const double a = m.m11(), b = m.m12(), c = m.m21(), d = m.m22();
    const double e = a * a + b * b, f = a * c + b * d, g = c * c + d * d;
    const double root = std::sqrt((e - g) * (e - g) / 4 + f * f);
    return std::sqrt(std::max(0.0, (e + g) / 2 + root));
}

// A picture drawn at less than half its size in every direction is sampled
// from a copy reduced by averaging (BitmapDef::reduced): bilinear sampling of
// the full picture would read only a few of its pixels and shimmer. Returns
// the picture to draw and the matrix that maps its pixels to the device.
std::pair<const QImage*, QTransform> sampledPicture(const BitmapDef& bitmap, const QTransform& pixelsToDevice) {
    const double scale = maxScaleOf(pixelsToDevice);
    int level = 0;
    for (double reducedScale = scale * 2; reducedScale <= 1 && level < 16; reducedScale *= 2) {
        if ((bitmap.image.width() >> (level + 1)) < 1 && (bitmap.image.height() >> (level + 1)) < 1) break;
        ++level;
    }
    if (level == 0) return {&bitmap.image, pixelsToDevice};
    const QImage& picture = bitmap.reduced(level);
    const QTransform stretch = QTransform::fromScale(double(bitmap.image.width()) / picture.width(),
                                                     double(bitmap.image.height()) / picture.height());
    return {&picture, stretch * pixelsToDevice};
}

QBrush brushFor(const FillStyle& style, const ColorTransform& cx, const QTransform& toDevice = QTransform()) {
    switch (style.type) {
    case FillStyle::Solid:
        return QBrush(colorOf(style.color, cx));
    case FillStyle::Linear:
        return linearGradientBrush(style, cx, toDevice);
    case FillStyle::Radial:
    case FillStyle::Focal: {
        QGradient gradient;
        if (style.type == FillStyle::Linear) gradient = QLinearGradient(-16384, 0, 16384, 0);
        else gradient = QRadialGradient(QPointF(0, 0), 16384, QPointF(style.focal * 16384, 0));
        gradient.setStops(gradientStops(style, cx));
        gradient.setSpread(style.spread == code::kSpreadReflect  ? QGradient::ReflectSpread
                           : style.spread == code::kSpreadRepeat ? QGradient::RepeatSpread
                                                                 : QGradient::PadSpread);
        QBrush brush(gradient);
        brush.setTransform(style.matrix.toQTransform() * toDevice);
        return brush;
    }
    case FillStyle::Bitmap: {
        if (!style.bitmap) return QBrush(Qt::NoBrush);
        const auto* bitmap = static_cast<const BitmapDef*>(style.bitmap.get());
        const QTransform pixelsToDevice = style.matrix.toQTransform() * toDevice;
        if (style.smooth) {
            const auto [picture, mapping] = sampledPicture(*bitmap, pixelsToDevice);
            if (picture != &bitmap->image) {
                QBrush brush(cx.isIdentity() ? *picture : applyColorTransform(*picture, cx));
                brush.setTransform(mapping);
                return brush;
            }
        }
        QBrush brush(cx.isIdentity() ? bitmap->image : bitmap->transformed(cx));
        brush.setTransform(pixelsToDevice);
        return brush;
    }
    }
    return QBrush(Qt::NoBrush);
}

// True for a colour transform that only scales alpha: the painter's opacity
// gives exactly that on premultiplied pixels.
bool alphaOnly(const ColorTransform& cx) {
    return cx.rMult == 1 && cx.gMult == 1 && cx.bMult == 1 && cx.rAdd == 0 && cx.gAdd == 0 && cx.bAdd == 0 &&
           cx.aAdd == 0 && cx.aMult >= 0 && cx.aMult <= 1;
}

void drawImage(Context& ctx, const BitmapDef& bitmap, const QTransform& pixelsToDevice, const ColorTransform& cx,
               bool smooth) {
    QPainter& p = ctx.painter;
    const bool smoothed = smooth && ctx.quality != Quality::Low;
    p.setRenderHint(QPainter::SmoothPixmapTransform, smoothed);
    const auto [picture, mapping] =
        smoothed ? sampledPicture(bitmap, pixelsToDevice) : std::pair{&bitmap.image, pixelsToDevice};
    p.setTransform(mapping);
    if (alphaOnly(cx)) {
        if (cx.aMult <= 0) return;
        const double old = p.opacity();
        p.setOpacity(old * cx.aMult);
        p.drawImage(QPointF(0, 0), *picture);
        p.setOpacity(old);
    } else {
        p.drawImage(QPointF(0, 0),
                    picture == &bitmap.image ? bitmap.transformed(cx) : applyColorTransform(*picture, cx));
    }
}

// How much a shape's own matrix widens its strokes. A stroke is drawn in the
// space of the shape's parent with one width, so round caps and joins stay
// round whatever the shape's own matrix does (a sprite's matrix above it still
// stretches the stroke, as a Flash player shows it): a horizontal-only stroke
// (noVScale) follows the matrix's x axis, a vertical-only one (noHScale) its
// y axis, a non-scaling one neither, and a normal stroke the y axis as well.
double strokeScale(const LineStyle& style, const QTransform& own) {
    const double xScale = std::hypot(own.m11(), own.m12());
    const double yScale = std::hypot(own.m21(), own.m22());
    if (style.noHScale && style.noVScale) return 1;
    if (style.noVScale) return xScale;
    return yScale;
}

// The smaller scale of a matrix (its smallest singular value).
double minScaleOf(const QTransform& m) {
    const double maxScale = maxScaleOf(m);
    return maxScale > 0 ? std::abs(m.m11() * m.m22() - m.m12() * m.m21()) / maxScale : 0;
}

// The pen of a line style for a path in the shape's parent space (`own` maps
// the shape's twips there, `parent` maps that space to device pixels). A
// stroke that would come out thinner than one device pixel is drawn as a
// one-pixel line in device space instead (`deviceSpace` set).
QPen penFor(const LineStyle& style, const QTransform& own, const QTransform& parent, const ColorTransform& cx,
            double hairline, bool& deviceSpace) {
    double width = style.width * strokeScale(style, own);
    deviceSpace = width * minScaleOf(parent) < hairline;
    if (deviceSpace) width = hairline;
    QPen pen(
        style.hasFill ? brushFor(style.fill, cx, deviceSpace ? own * parent : own) : QBrush(colorOf(style.color, cx)),
        width, Qt::SolidLine, style.startCap, style.join);
    pen.setMiterLimit(style.miterLimit);
    return pen;
}

bool nonZero(QPointF v) { return std::abs(v.x()) > 1e-9 || std::abs(v.y()) > 1e-9; }

QPointF unitOf(QPointF v) {
    const double length = std::hypot(v.x(), v.y());
    return length > 1e-9 ? v / length : QPointF();
}

// Calls `join(at, in, out)` for every joint of a path where its direction
// turns: `in` and `out` are the directions (of unit length) arriving at and
// leaving the point. A subpath ending where it began is joined there too.
template <typename JoinFn>
void forEachTurn(const QPainterPath& path, JoinFn&& join) {
    struct Piece {
        QPointF from, to, startTangent, endTangent;
    };
    auto turn = [&](const QPointF& at, QPointF in, QPointF out) {
        in = unitOf(in);
        out = unitOf(out);
        const double cross = in.x() * out.y() - in.y() * out.x();
        if (std::abs(cross) < 1e-6 || in.x() * out.x() + in.y() * out.y() < -0.999999) return;
        join(at, in, out);
    };
    auto finish = [&](std::vector<Piece>& pieces) {
        for (size_t i = 1; i < pieces.size(); ++i)
            turn(pieces[i].from, pieces[i - 1].endTangent, pieces[i].startTangent);
        if (pieces.size() > 1 && std::abs(pieces.back().to.x() - pieces.front().from.x()) < 1e-6 &&
            std::abs(pieces.back().to.y() - pieces.front().from.y()) < 1e-6)
            turn(pieces.front().from, pieces.back().endTangent, pieces.front().startTangent);
        pieces.clear();
    };
    std::vector<Piece> pieces;
    QPointF current;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.type == QPainterPath::MoveToElement) {
            finish(pieces);
        } else if (e.type == QPainterPath::LineToElement) {
            if (nonZero(p - current)) pieces.push_back({current, p, p - current, p - current});
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
            const QPointF c1 = p, c2(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
            const QPointF end(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            const QPointF start = nonZero(c1 - current)   ? c1 - current
                                  : nonZero(c2 - current) ? c2 - current
                                                          : end - current;
            const QPointF last = nonZero(end - c2) ? end - c2 : nonZero(end - c1) ? end - c1 : end - current;
            if (nonZero(start)) pieces.push_back({current, end, start, last});
            current = end;
            i += 2;
            continue;
        }
        current = p;
    }
    finish(pieces);
}

// Adds a polygon to `out` wound counter-clockwise, so that overlapping
// polygons add up under the winding rule.
void addWound(QPainterPath& out, QPolygonF polygon) {
    double area = 0;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % polygon.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    if (area < 0) std::reverse(polygon.begin(), polygon.end());
    out.addPolygon(polygon);
    out.closeSubpath();
}

// The outer wedges of a path's miter joins for a line of half width `half`
// whose miter limit is `limit`, each a polygon from the joint point through
// the two outer corners of the lines' ends, for a stroke drawn with bevel
// joins to be completed with. A miter whose tip lies within limit x width of
// the joint is kept whole; a longer one is cut square to the joint's bisector
// at limit x half width / 2 from the joint point (never short of the bevel),
// where the reference player's pictures show the cut: 1.2 to 1.6 pixels out
// at the 45-degree corner of a 5-pixel line with limit 1, whose 90-degree
// corner keeps its whole miter. Returns an empty path when no miter is long
// enough to be cut, the stroke then being Qt's own miter joins.
QPainterPath cutMiterWedges(const QPainterPath& path, double half, double limit) {
    QPainterPath wedges;
    wedges.setFillRule(Qt::WindingFill);
    bool anyCut = false;
    forEachTurn(path, [&](const QPointF& at, QPointF in, QPointF out) {
        // Outer normals: on the side away from the turn.
        QPointF n1(-in.y(), in.x()), n2(-out.y(), out.x());
        if (n1.x() * out.x() + n1.y() * out.y() > 0) {
            n1 = -n1;
            n2 = -n2;
        }
        const QPointF bisector = unitOf(n1 + n2);
        const double cosHalf = std::hypot(n1.x() + n2.x(), n1.y() + n2.y()) / 2;
        if (cosHalf < 1e-9) return;
        const QPointF c1 = at + n1 * half, c2 = at + n2 * half;
        const double tip = half / cosHalf, bevel = half * cosHalf;
        QPolygonF polygon;
        polygon << at << c1;
        if (tip <= limit * 2 * half) {
            polygon << at + bisector * tip;
        } else {
            anyCut = true;
            const double cut = std::clamp(limit * half / 2, bevel, tip);
            // Along each outer edge from its corner to the cut.
            const double along1 = in.x() * bisector.x() + in.y() * bisector.y();
            const double along2 = -(out.x() * bisector.x() + out.y() * bisector.y());
            if (along1 > 1e-9 && along2 > 1e-9)
                polygon << c1 + in * ((cut - bevel) / along1) << c2 - out * ((cut - bevel) / along2);
        }
        polygon << c2;
        addWound(wedges, polygon);
    });
    return anyCut ? wedges : QPainterPath();
}

// The scale of a matrix that turns, mirrors and scales alike in every
// direction (so that circles stay circles); 0 for any other matrix.
double uniformScaleOf(const QTransform& m) {
    const double e = m.m11() * m.m11() + m.m12() * m.m12(), g = m.m21() * m.m21() + m.m22() * m.m22();
    const double f = m.m11() * m.m21() + m.m12() * m.m22();
    if (e <= 0 || std::abs(e - g) > 1e-6 * e || std::abs(f) > 1e-6 * e) return 0;
    return std::sqrt(e);
}

// The corners of the polygon a round join of `radius` device pixels is cut
// from: a multiple of 8 (the axes and diagonals being corners), enough that
// each side stays within a tenth of a pixel of the circle. For the 10-pixel
// joins of a 20-pixel line this gives 24, whose corners every 15 degrees put
// the pixels around the diagonal where the reference player's pictures have
// them (Qt's arcs, flattened finely, take in one pixel more at each).
int roundJoinSides(double radius) {
    constexpr double kTolerance = 0.1;
    if (radius <= kTolerance) return 8;
    const double step = std::acos(1 - kTolerance / radius);
    return std::clamp(8 * static_cast<int>(std::ceil(M_PI / (8 * step))), 8, 1024);
}

// The outer wedges of a path's round joins for a line of half width `half`:
// from the joint point along the circle's polygon of `sides` corners (at
// whole multiples of 360 / sides degrees) between the two lines' outer
// corners, for a stroke drawn with bevel joins to be completed with. Empty
// when no turn is wide enough for a corner of the polygon.
QPainterPath roundJoinWedges(const QPainterPath& path, double half, int sides) {
    QPainterPath wedges;
    wedges.setFillRule(Qt::WindingFill);
    forEachTurn(path, [&](const QPointF& at, QPointF in, QPointF out) {
        QPointF n1(-in.y(), in.x()), n2(-out.y(), out.x());
        if (n1.x() * out.x() + n1.y() * out.y() > 0) {
            n1 = -n1;
            n2 = -n2;
        }
        // From n1's angle to n2's, the short way round.
        const double a1 = std::atan2(n1.y(), n1.x());
        double sweep = std::atan2(n2.y(), n2.x()) - a1;
        while (sweep > M_PI) sweep -= 2 * M_PI;
        while (sweep < -M_PI) sweep += 2 * M_PI;
        const double step = 2 * M_PI / sides;
        QPolygonF polygon;
        polygon << at << at + n1 * half;
        if (sweep > 0) {
            for (double k = std::floor(a1 / step) + 1; k * step < a1 + sweep - 1e-9; ++k)
                polygon << at + QPointF(std::cos(k * step), std::sin(k * step)) * half;
        } else {
            for (double k = std::ceil(a1 / step) - 1; k * step > a1 + sweep + 1e-9; --k)
                polygon << at + QPointF(std::cos(k * step), std::sin(k * step)) * half;
        }
        polygon << at + n2 * half;
        if (polygon.size() > 3) addWound(wedges, polygon);
    });
    return wedges;
}

// True when the path lies within the bitmap's picture (its matrix maps
// picture pixels to the path's twips), so a repeating brush draws the same as
// a clipped fill.
bool insideBitmap(const QPainterPath& path, const Matrix& bitmapMatrix, QSize size) {
    bool invertible = false;
    const QTransform toPixels = bitmapMatrix.toQTransform().inverted(&invertible);
    if (!invertible) return false;
    const QRectF area = toPixels.mapRect(path.controlPointRect());
    constexpr double kSlack = 0.01;
    return area.left() >= -kSlack && area.top() >= -kSlack && area.right() <= size.width() + kSlack &&
           area.bottom() <= size.height() + kSlack;
}

// The path mapped to device pixels with every point moved to the nearest
// quarter pixel. A Flash player anti-aliases with 4 x 4 samples a pixel, so an
// edge covers a pixel in steps of a quarter; Qt computes exact coverage, which
// matches those steps once the edges lie on the quarter-pixel grid.
QPainterPath snappedToQuarterPixels(const QPainterPath& path, const QTransform& world) {
    QPainterPath out = world.map(path);
    const int count = out.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element& e = out.elementAt(i);
        out.setElementPositionAt(i, std::round(e.x * 4) / 4, std::round(e.y * 4) / 4);
    }
    return out;
}

// The device pixels the painter may still draw to. The clip is read through
// the painter's current transform, which the last drawing left behind (a
// picture's scale, say), so it is mapped back to device pixels here.
QRect deviceClip(const QPainter& p) {
    QRect area(0, 0, p.device()->width(), p.device()->height());
    if (p.hasClipping()) area &= p.transform().mapRect(p.clipBoundingRect()).toAlignedRect();
    return area;
}

// Fills a path in the shape's twips with a brush made for that space.
void fillPath(Context& ctx, const QPainterPath& path, const QTransform& world, const FillStyle& style,
              const ColorTransform& cx) {
    QPainter& p = ctx.painter;
    // Gradient tables are looked up, never blended between entries.
    if (style.type == FillStyle::Linear) p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (ctx.quality != Quality::Low) {
        p.resetTransform();
        p.setBrush(brushFor(style, cx, world));
        p.drawPath(snappedToQuarterPixels(path, world));
        return;
    }
    // Without anti-aliasing: exactly the pixels whose centres the fill covers.
    const QRegion area = render::rasterizePath(path, world, deviceClip(p));
    if (area.isEmpty()) return;
    p.save();
    p.resetTransform();
    p.setClipRegion(area, Qt::IntersectClip);
    if (style.type == FillStyle::Focal)
        p.drawImage(area.boundingRect().topLeft(), focalGradientImage(style, cx, world, area.boundingRect()));
    else p.fillRect(area.boundingRect(), brushFor(style, cx, world));
    p.restore();
}

void drawShapeDirect(Context& ctx, const ShapeDef& shape, const QTransform& own, const QTransform& parent,
                     const ColorTransform& cx) {
    QPainter& p = ctx.painter;
    const QTransform world = own * parent;
    for (const render::ShapeLayer& layer : shape.layers) {
        if (!layer.fills.empty()) {
            p.setTransform(world);
            p.setPen(Qt::NoPen);
            for (const auto& [index, path] : layer.fills) {
                const FillStyle& style = layer.fillStyles[index];
                if (style.type == FillStyle::Bitmap) {
                    if (!style.bitmap) continue;
                    const auto* bitmap = static_cast<const BitmapDef*>(style.bitmap.get());
                    p.setRenderHint(QPainter::SmoothPixmapTransform, style.smooth && ctx.quality != Quality::Low);
                    if (!style.repeat && !insideBitmap(path, style.matrix, bitmap->image.size())) {
                        // A clipped bitmap that does not cover the whole path:
                        // the picture clipped to the path, nothing around it.
                        p.save();
                        p.setTransform(world);
                        p.setClipPath(path, Qt::IntersectClip);
                        drawImage(ctx, *bitmap, style.matrix.toQTransform() * world, cx, style.smooth);
                        p.restore();
                        p.setPen(Qt::NoPen);
                        continue;
                    }
                    if (alphaOnly(cx)) {
                        // Fades are the painter's opacity over the untouched picture.
                        if (cx.aMult <= 0) continue;
                        const double old = p.opacity();
                        p.setOpacity(old * cx.aMult);
                        fillPath(ctx, path, world, style, ColorTransform{});
                        p.setOpacity(old);
                        continue;
                    }
                }
                fillPath(ctx, path, world, style, cx);
            }
        }
        if (!layer.lines.empty()) {
            p.setBrush(Qt::NoBrush);
            for (const auto& [index, path] : layer.lines) {
                bool deviceSpace = false;
                const QPen pen = penFor(layer.lineStyles[index], own, parent, cx, ctx.hairline, deviceSpace);
                const QPainterPath stroked = deviceSpace ? world.map(path) : own.map(path);
                const QTransform toDevice = deviceSpace ? QTransform() : parent;
                if (ctx.quality == Quality::Low) {
                    // The stroke's outline filled like any other shape. Long
                    // miters and, under a matrix that keeps circles round,
                    // round joins are drawn as bevels completed by wedges of
                    // their own.
                    const double half = pen.widthF() / 2;
                    QPainterPath wedges;
                    if (pen.joinStyle() == Qt::MiterJoin) {
                        wedges = cutMiterWedges(stroked, half, pen.miterLimit());
                    } else if (pen.joinStyle() == Qt::RoundJoin) {
                        const double scale = uniformScaleOf(toDevice);
                        if (scale > 0) wedges = roundJoinWedges(stroked, half, roundJoinSides(half * scale));
                    }
                    QPen outlinePen = pen;
                    if (!wedges.isEmpty()) outlinePen.setJoinStyle(Qt::BevelJoin);
                    QPainterPathStroker stroker(outlinePen);
                    QPainterPath outline = stroker.createStroke(stroked);
                    outline.setFillRule(Qt::WindingFill);
                    QRegion area = render::rasterizePath(outline, toDevice, deviceClip(p));
                    if (!wedges.isEmpty()) area += render::rasterizePath(wedges, toDevice, deviceClip(p));
                    if (area.isEmpty()) continue;
                    QBrush brush = pen.brush();
                    if (brush.style() != Qt::SolidPattern) brush.setTransform(brush.transform() * toDevice);
                    p.save();
                    p.resetTransform();
                    p.setClipRegion(area, Qt::IntersectClip);
                    p.fillRect(area.boundingRect(), brush);
                    p.restore();
                    continue;
                }
                p.setPen(pen);
                p.setTransform(toDevice);
                p.drawPath(stroked);
            }
            p.setPen(Qt::NoPen);
        }
    }
}

bool hasBitmapFill(const ShapeDef& shape) {
    for (const render::ShapeLayer& layer : shape.layers)
        for (const FillStyle& style : layer.fillStyles)
            if (style.type == FillStyle::Bitmap) return true;
    return false;
}

// Shapes drawn with anti-aliasing: a Flash player samples each pixel 4 x 4
// times over the whole shape at once, so fills that share an edge show no
// seam. Vector shapes up to a moderate size are drawn the same way: without
// anti-aliasing at four times the resolution, then averaged. Larger shapes and
// bitmap fills are drawn directly with Qt's anti-aliasing.
void drawShape(Context& ctx, const ShapeDef& shape, const QTransform& own, const QTransform& parent,
               const ColorTransform& cx) {
    const QTransform world = own * parent;
    if (ctx.quality != Quality::Low && !hasBitmapFill(shape)) {
        QPainter& p = ctx.painter;
        const QRect pixels =
            world.mapRect(shape.bounds().toQRectF()).adjusted(-1, -1, 1, 1).toAlignedRect() & deviceClip(p);
        constexpr qint64 kMaxPixels = 512 * 512;
        if (pixels.isEmpty()) return;
        if (static_cast<qint64>(pixels.width()) * pixels.height() <= kMaxPixels) {
            const QTransform superParent =
                parent * QTransform::fromTranslate(-pixels.x(), -pixels.y()) * QTransform::fromScale(4, 4);
            const render::ShapePictures::Key key{own, superParent, pixels.size(), cx};
            QImage picture = shape.drawingCache.get<render::ShapePictures>().find(key);
            if (picture.isNull()) {
                QImage big(pixels.size() * 4, QImage::Format_ARGB32_Premultiplied);
                big.fill(Qt::transparent);
                {
                    QPainter bp(&big);
                    Context sub{bp, Quality::Low, ctx.stageScale * 4, 4};
                    drawShapeDirect(sub, shape, own, superParent, cx);
                }
                picture = render::downsample4(big, pixels.size());
                shape.drawingCache.get<render::ShapePictures>().keep(key, picture);
            }
            p.save();
            p.resetTransform();
            p.drawImage(pixels.topLeft(), picture);
            p.restore();
            return;
        }
    }
    drawShapeDirect(ctx, shape, own, parent, cx);
}

// Calls `area(path, world)` for every part of a mask node: each fill of its
// shapes and the box of any other character, with the matrix to device pixels.
template <typename AreaFn>
void forEachMaskArea(const RenderNode& node, const QTransform& parent, int nesting, AreaFn& area) {
    if (nesting > kMaxNesting) return;
    const QTransform world = node.matrix.toQTransform() * parent;
    if (!node.character) {
        for (const RenderNode& child : node.children)
            if (child.clipDepth == 0) forEachMaskArea(child, world, nesting + 1, area);
        return;
    }
    switch (node.character->kind()) {
    case CharacterKind::Shape: {
        const auto* shape = static_cast<const ShapeDef*>(node.character);
        for (const auto& layer : shape->layers)
            for (const auto& fill : layer.fills) area(fill.second, world);
        break;
    }
    case CharacterKind::Font:
    case CharacterKind::Sprite:
        break;
    default: {
        QPainterPath box;
        box.addRect(node.character->bounds().toQRectF());
        area(box, world);
        break;
    }
    }
}

// The area a mask node covers, in device pixels.
void collectMask(const RenderNode& node, const QTransform& parent, QPainterPath& out, int nesting) {
    auto add = [&](const QPainterPath& path, const QTransform& world) {
        out.addPath(snappedToQuarterPixels(path, world));
    };
    forEachMaskArea(node, parent, nesting, add);
}

// Without anti-aliasing: the pixels a mask node covers, each part rasterised
// as it would be drawn.
void collectMaskPixels(const RenderNode& node, const QTransform& parent, const QRect& clip, QRegion& out, int nesting) {
    auto add = [&](const QPainterPath& path, const QTransform& world) {
        out += render::rasterizePath(path, world, clip);
    };
    forEachMaskArea(node, parent, nesting, add);
}

struct Mask {
    int clipDepth;
    QPainterPath area;  // device pixels
    QRegion pixels;     // without anti-aliasing
};

void drawMasked(Context& ctx, const RenderNode& child, const QTransform& world, const ColorTransform& cx,
                const std::vector<Mask>& masks, int nesting);

Rect boundsOf(const RenderNode& node, int nesting);
void drawContent(Context& ctx, const RenderNode& node, const QTransform& parent, const ColorTransform& cx, int nesting);

// A node with filters or a blend mode: drawn alone into a layer as large as
// its pixels and what its filters add (within the visible area), filtered,
// given its colour transform, and blended into the painter.
// How many times smaller soft filters can be worked out: large blurs, and
// outer shadows and glows drawn under the object as it is, lose nothing
// visible at a fraction of the resolution (a box of at least four pixels
// there). 1: work at full resolution, as always at low quality.
int reductionFor(const RenderNode& node, double scale, Quality quality) {
    // At low quality every pixel of the blur's ramps counts.
    if (quality == Quality::Low) return 1;
    if (node.filters.empty() || (node.blendMode != BlendMode::Normal && node.blendMode != BlendMode::Layer)) return 1;
    const bool allBlurs = std::all_of(node.filters.begin(), node.filters.end(),
                                      [](const Filter& f) { return f.type == Filter::Type::Blur; });
    const bool oneShadow =
        node.filters.size() == 1 &&
        (node.filters[0].type == Filter::Type::DropShadow || node.filters[0].type == Filter::Type::Glow) &&
        !node.filters[0].inner && !node.filters[0].knockout && !node.filters[0].hideObject;
    if (!allBlurs && !oneShadow) return 1;
    double smallest = 1e9;
    for (const Filter& f : node.filters) smallest = std::min({smallest, f.blurX * scale, f.blurY * scale});
    return std::clamp(static_cast<int>(smallest / 4), 1, 16);
}

// The reduced form of a layered node: its blurred picture, or its shadow
// under it, worked out `k` times smaller and drawn scaled up smoothly.
void drawReduced(Context& ctx, const RenderNode& node, const QTransform& parent, const ColorTransform& cx, int nesting,
                 const QRect& pixels, int k) {
    QPainter& p = ctx.painter;
    QImage small((pixels.width() + k - 1) / k, (pixels.height() + k - 1) / k, QImage::Format_ARGB32_Premultiplied);
    if (small.isNull()) return;
    small.fill(Qt::transparent);
    {
        QPainter lp(&small);
        lp.setRenderHint(QPainter::Antialiasing, ctx.quality != Quality::Low);
        lp.setRenderHint(QPainter::SmoothPixmapTransform, true);
        Context sub{lp, ctx.quality, ctx.stageScale / k, ctx.hairline};
        drawContent(
            sub, node,
            parent * QTransform::fromTranslate(-pixels.x(), -pixels.y()) * QTransform::fromScale(1.0 / k, 1.0 / k),
            ColorTransform{}, nesting);
    }
    auto box = [&](double amount) { return static_cast<int>(std::lround(amount * ctx.stageScale / k)); };
    double opacity = p.opacity();
    const bool shadow = node.filters[0].type != Filter::Type::Blur;
    QPointF offset;
    if (shadow) {
        const Filter& f = node.filters[0];
        small = render::outerShadow(small, f, box(f.blurX), box(f.blurY));
        offset = QPointF(std::cos(f.angle), std::sin(f.angle)) * f.distance * ctx.stageScale;
        if (!cx.isIdentity()) {
            // A faded or tinted object is one picture with its shadow: both
            // go into a layer at full size, which takes the colour transform
            // as a whole, so overlapping parts never show through each other.
            QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            if (layer.isNull()) return;
            layer.fill(Qt::transparent);
            {
                QPainter lp(&layer);
                lp.setRenderHint(QPainter::SmoothPixmapTransform, true);
                lp.drawImage(QRectF(offset, QSizeF(small.size()) * k), small);
                lp.setRenderHint(QPainter::Antialiasing, ctx.quality != Quality::Low);
                lp.setRenderHint(QPainter::TextAntialiasing, ctx.quality != Quality::Low);
                Context sub{lp, ctx.quality, ctx.stageScale, ctx.hairline};
                drawContent(sub, node, parent * QTransform::fromTranslate(-pixels.x(), -pixels.y()), ColorTransform{},
                            nesting);
            }
            if (alphaOnly(cx)) opacity *= cx.aMult;
            else layer = render::applyColorTransform(layer, cx);
            render::compositeLayer(p, pixels.topLeft(), layer, node.blendMode, opacity);
            return;
        }
    } else {
        for (const Filter& f : node.filters) render::blurLayer(small, box(f.blurX), box(f.blurY), f.passes);
        if (alphaOnly(cx)) opacity *= cx.aMult;
        else if (!cx.isIdentity()) small = render::applyColorTransform(small, cx);
    }
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setOpacity(opacity);
    p.drawImage(QRectF(QPointF(pixels.topLeft()) + offset, QSizeF(small.size()) * k), small);
    p.restore();
    if (shadow) drawContent(ctx, node, parent, cx, nesting);
}

void drawLayered(Context& ctx, const RenderNode& node, const QTransform& parent, const ColorTransform& cx,
                 int nesting) {
    QPainter& p = ctx.painter;
    const Rect bounds = boundsOf(node, nesting);
    if (bounds.isEmpty()) return;
    const int reach = static_cast<int>(filterReach(node.filters, ctx.stageScale));
    const QRect visible = deviceClip(p).adjusted(-reach, -reach, reach, reach);
    const QRect pixels =
        parent.mapRect(bounds.toQRectF()).toAlignedRect().adjusted(-1 - reach, -1 - reach, 1 + reach, 1 + reach) &
        visible;
    if (pixels.isEmpty()) return;
    if (const int k = reductionFor(node, ctx.stageScale, ctx.quality); k >= 2) {
        drawReduced(ctx, node, parent, cx, nesting, pixels, k);
        return;
    }
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing, ctx.quality != Quality::Low);
        lp.setRenderHint(QPainter::TextAntialiasing, ctx.quality != Quality::Low);
        Context sub{lp, ctx.quality, ctx.stageScale, ctx.hairline};
        drawContent(sub, node, parent * QTransform::fromTranslate(-pixels.x(), -pixels.y()), ColorTransform{}, nesting);
    }
    render::applyFilters(layer, node.filters, ctx.stageScale);
    double opacity = p.opacity();
    if (alphaOnly(cx)) opacity *= cx.aMult;
    else if (!cx.isIdentity()) layer = render::applyColorTransform(layer, cx);
    render::compositeLayer(p, pixels.topLeft(), layer, node.blendMode, opacity);
}

void drawNode(Context& ctx, const RenderNode& node, const QTransform& parent, const ColorTransform& parentCx,
              int nesting) {
    if (!node.visible || nesting > kMaxNesting) return;
    const ColorTransform cx = node.colorTransform.isIdentity() ? parentCx : parentCx * node.colorTransform;
    QTransform placed = parent;
    if (node.cacheAsBitmap || !node.filters.empty()) {
        // A node drawn as a picture of its own (cached or filtered) lies on
        // whole device pixels: the top left corner of its bounds is rounded
        // to a whole pixel (halves up) and the node moves with it.
        const Rect bounds = boundsOf(node, nesting);
        if (!bounds.isEmpty()) {
            const QRectF device = parent.mapRect(bounds.toQRectF());
            placed *= QTransform::fromTranslate(std::floor(device.left() + 0.5) - device.left(),
                                                std::floor(device.top() + 0.5) - device.top());
        }
    }
    if (!node.filters.empty() || node.blendMode != BlendMode::Normal) {
        drawLayered(ctx, node, placed, cx, nesting);
        return;
    }
    drawContent(ctx, node, placed, cx, nesting);
}

// True when `node` (under `parent` and the colour transform `cx` of its
// parents) paints every pixel of `area` (device pixels, with a pixel to spare
// on each side) fully opaque: it holds, unmasked and unfiltered, an opaque
// picture whose pixels cover the area. Then nothing drawn before it shows.
bool hidesArea(const RenderNode& node, const QTransform& parent, const ColorTransform& parentCx, const QRectF& area,
               int nesting) {
    if (!node.visible || nesting > kMaxNesting || !node.filters.empty() || node.blendMode != BlendMode::Normal ||
        node.cacheAsBitmap || node.clipDepth > 0)
        return false;
    const ColorTransform cx = node.colorTransform.isIdentity() ? parentCx : parentCx * node.colorTransform;
    const QTransform world = node.matrix.toQTransform() * parent;
    if (node.character) {
        if (node.character->kind() != CharacterKind::Bitmap) return false;
        const auto& bitmap = *static_cast<const BitmapDef*>(node.character);
        if (255 * cx.aMult + cx.aAdd < 255 || !bitmap.opaque()) return false;
        bool invertible = false;
        const QTransform toPicture = (QTransform::fromScale(20, 20) * world).inverted(&invertible);
        if (!invertible) return false;
        // The picture is convex: it holds the area when it holds its corners.
        const QRectF picture(0, 0, bitmap.image.width(), bitmap.image.height());
        for (const QPointF corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()})
            if (!picture.contains(toPicture.map(corner))) return false;
        return true;
    }
    int maskedUpTo = -1;
    for (const RenderNode& child : node.children) {
        if (child.clipDepth > 0) {
            maskedUpTo = std::max(maskedUpTo, child.clipDepth);
            continue;
        }
        if (child.depth > maskedUpTo && hidesArea(child, world, cx, area, nesting + 1)) return true;
    }
    return false;
}

// The first of `node`'s children that shows: the last child (unmasked) that
// hides the whole drawing area of the painter, or 0.
std::size_t firstVisibleChild(const Context& ctx, const RenderNode& node, const QTransform& world,
                              const ColorTransform& cx, int nesting) {
    if (node.children.size() < 2 || ctx.painter.opacity() < 1) return 0;
    const QRect clip = deviceClip(ctx.painter);
    if (clip.isEmpty()) return 0;
    const QRectF area = QRectF(clip).adjusted(-1, -1, 1, 1);
    std::vector<int> maskReach(node.children.size(), -1);  // the deepest mask over each child
    int reach = -1;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        maskReach[i] = reach;
        if (node.children[i].clipDepth > 0) reach = std::max(reach, node.children[i].clipDepth);
    }
    for (std::size_t i = node.children.size(); i-- > 1;) {
        const RenderNode& child = node.children[i];
        if (child.depth > maskReach[i] && hidesArea(child, world, cx, area, nesting + 1)) return i;
    }
    return 0;
}

// A node itself, without its filters and blend mode.
void drawContent(Context& ctx, const RenderNode& node, const QTransform& parent, const ColorTransform& cx,
                 int nesting) {
    const QTransform world = node.matrix.toQTransform() * parent;
    if (node.character) {
        switch (node.character->kind()) {
        case CharacterKind::Shape:
            drawShape(ctx, *static_cast<const ShapeDef*>(node.character), node.matrix.toQTransform(), parent, cx);
            break;
        case CharacterKind::Bitmap:
            // A picture loaded into a clip is smoothed only when the clip
            // asks for it or at the best quality.
            drawImage(ctx, *static_cast<const BitmapDef*>(node.character), QTransform::fromScale(20, 20) * world, cx,
                      node.forceSmoothing || ctx.quality == Quality::Best);
            break;
        case CharacterKind::StaticText:
            render::drawStaticText(ctx.painter, *static_cast<const render::StaticTextDef*>(node.character), world, cx);
            break;
        case CharacterKind::EditText:
            if (const auto* field = dynamic_cast<const render::EditTextFull*>(node.character))
                render::drawEditText(ctx.painter, *field, node.text, world, cx);
            break;
        default:
            break;
        }
        return;
    }
    // Whatever lies below a child that hides the whole drawing area is not
    // drawn: a full-stage photo at rest leaves nothing of the background.
    const std::size_t first = firstVisibleChild(ctx, node, world, cx, nesting);
    // What scripts drew lies below the children.
    if (first == 0 && node.drawing && node.drawing->kind() == CharacterKind::Shape)
        drawShape(ctx, *static_cast<const ShapeDef*>(node.drawing.get()), node.matrix.toQTransform(), parent, cx);
    // Children in order; a child with a clip depth masks the siblings after it
    // up to that depth.
    std::vector<Mask> masks;
    for (std::size_t i = first; i < node.children.size(); ++i) {
        const RenderNode& child = node.children[i];
        masks.erase(
            std::remove_if(masks.begin(), masks.end(), [&](const Mask& m) { return child.depth > m.clipDepth; }),
            masks.end());
        if (child.clipDepth > 0) {
            Mask mask{child.clipDepth, {}, {}};
            // A mask clips whether or not it is visible itself.
            if (ctx.quality != Quality::Low) collectMask(child, world, mask.area, nesting + 1);
            else collectMaskPixels(child, world, deviceClip(ctx.painter), mask.pixels, nesting + 1);
            masks.push_back(std::move(mask));
            continue;
        }
        if (masks.empty()) {
            drawNode(ctx, child, world, cx, nesting + 1);
            continue;
        }
        if (ctx.quality != Quality::Low) {
            drawMasked(ctx, child, world, cx, masks, nesting);
            continue;
        }
        // Without anti-aliasing a clip to the masks' outlines is exact.
        ctx.painter.save();
        ctx.painter.resetTransform();
        for (const Mask& m : masks) ctx.painter.setClipRegion(m.pixels, Qt::IntersectClip);
        drawNode(ctx, child, world, cx, nesting + 1);
        ctx.painter.restore();
    }
}

// Anti-aliased masking: the content is drawn into a layer over the masks'
// common bounds, the layer keeps only what each mask covers (with partial
// coverage on the masks' edges), and the layer is drawn.
void drawMasked(Context& ctx, const RenderNode& child, const QTransform& world, const ColorTransform& cx,
                const std::vector<Mask>& masks, int nesting) {
    QPainter& p = ctx.painter;
    QRect pixels = deviceClip(p);
    for (const Mask& m : masks) pixels &= m.area.boundingRect().toAlignedRect();
    if (pixels.isEmpty()) return;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const QTransform shift = QTransform::fromTranslate(-pixels.x(), -pixels.y());
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setRenderHint(QPainter::TextAntialiasing);
        lp.setOpacity(p.opacity());
        Context sub{lp, ctx.quality, ctx.stageScale, ctx.hairline};
        drawNode(sub, child, world * shift, cx, nesting + 1);
        // Drawing may leave a transform behind (a picture's scale); the
        // masks' coverage is in the layer's own pixels.
        lp.resetTransform();
        lp.setOpacity(1);
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.setPen(Qt::NoPen);
        lp.setBrush(Qt::black);
        for (const Mask& m : masks) {
            QImage cover(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            cover.fill(Qt::transparent);
            QPainter cp(&cover);
            cp.setRenderHint(QPainter::Antialiasing);
            cp.setPen(Qt::NoPen);
            cp.setBrush(Qt::black);
            cp.drawPath(shift.map(m.area));
            cp.end();
            lp.drawImage(0, 0, cover);
        }
    }
    p.save();
    p.resetTransform();
    p.setOpacity(1);
    p.drawImage(pixels.topLeft(), layer);
    p.restore();
}

}  // namespace

void renderStage(QPainter& painter, const QRect& target, const Stage& stage, const RenderNode& root, Quality quality) {
    painter.save();
    painter.resetTransform();
    painter.fillRect(target, stage.background.toQColor());
    const double w = stage.frame.xMax - stage.frame.xMin, h = stage.frame.yMax - stage.frame.yMin;
    if (w > 0 && h > 0 && !target.isEmpty()) {
        // ShowAll: the movie scaled uniformly to fit the target, centred.
        const double scale = std::min(target.width() / w, target.height() / h);
        const double ox = target.x() + (target.width() - w * scale) / 2;
        const double oy = target.y() + (target.height() - h * scale) / 2;
        const QTransform stageTransform(scale, 0, 0, scale, ox - stage.frame.xMin * scale,
                                        oy - stage.frame.yMin * scale);
        painter.setRenderHint(QPainter::Antialiasing, quality != Quality::Low);
        painter.setRenderHint(QPainter::TextAntialiasing, quality != Quality::Low);
        painter.setClipRect(QRectF(ox, oy, w * scale, h * scale), Qt::IntersectClip);
        Context ctx{painter, quality, scale * 20};
        drawNode(ctx, root, stageTransform, ColorTransform{}, 0);
    }
    painter.restore();
}

namespace {

Rect boundsOf(const RenderNode& node, int nesting) {
    QRectF box;
    if (node.character) {
        box = node.character->bounds().toQRectF();
    } else if (nesting <= kMaxNesting) {
        if (node.drawing) box = node.drawing->bounds().toQRectF();
        for (const RenderNode& child : node.children) {
            const Rect b = boundsOf(child, nesting + 1);
            if (!b.isEmpty()) box = box.isNull() ? b.toQRectF() : box.united(b.toQRectF());
        }
    }
    if (box.isEmpty()) return {};
    const QRectF mapped = node.matrix.toQTransform().mapRect(box);
    return {mapped.left(), mapped.right(), mapped.top(), mapped.bottom()};
}

}  // namespace

Rect nodeBounds(const RenderNode& node) { return boundsOf(node, 0); }

}  // namespace swf
