// Scanline rasterisation of paths to pixel spans.

#include "render/raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace swf::render {

namespace {

struct Segment {
    double x0, y0, x1, y1;
};

// Curves cut into straight segments in device pixels: a quadratic into n
// equal steps of its parameter with n = ceil(sqrt(e / 0.1)), e being the
// curve's greatest distance from its chord (each step's chord then stays
// within about a tenth of a pixel of the curve). Measuring e across the chord
// rather than by the whole second difference gives a skewed, nearly straight
// curve few steps, which is what the reference player's pictures show. Other
// cubics (from strokes' outlines) are halved until flat.
constexpr double kTolerance = 0.1;
constexpr int kMaxSteps = 256;
constexpr int kMaxDepth = 16;

struct Flattener {
    std::vector<Segment>& out;

    // Points are kept on a grid of 1/256 pixel, so that the rounding error
    // of a transform cannot decide on which side of a pixel centre an edge
    // through it falls.
    static QPointF snapped(QPointF p) {
        constexpr double kGrid = 256;
        return {std::round(p.x() * kGrid) / kGrid, std::round(p.y() * kGrid) / kGrid};
    }

    // The points where a curve is cut are rounded to whole twips of device
    // space (1/20 pixel, halves up): a chord passing a pixel centre by a few
    // thousandths of a pixel then falls on the side the reference player's
    // pictures show.
    static QPointF onTwips(QPointF p) {
        constexpr double kTwips = 20;
        return {std::floor(p.x() * kTwips + 0.5) / kTwips, std::floor(p.y() * kTwips + 0.5) / kTwips};
    }

    void line(QPointF a, QPointF b) {
        a = snapped(a);
        b = snapped(b);
        if (a.y() != b.y()) out.push_back({a.x(), a.y(), b.x(), b.y()});
    }

    void quad(QPointF a, QPointF c, QPointF b) {
        // The curve's greatest distance from its chord: half the control
        // point's distance from the chord's line (or, for a chord of no
        // length, a quarter of the second difference).
        const QPointF chord = b - a;
        const double length = std::hypot(chord.x(), chord.y());
        double deviation;
        if (length > 1e-9) {
            deviation = std::abs((c.x() - a.x()) * chord.y() - (c.y() - a.y()) * chord.x()) / length / 2;
        } else {
            const QPointF d = (c * 2 - a - b) / 4;
            deviation = std::hypot(d.x(), d.y());
        }
        const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(deviation / kTolerance))), 1, kMaxSteps);
        QPointF prev = a;
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            const QPointF p = i == n ? b : onTwips(a * (u * u) + c * (2 * u * t) + b * (t * t));
            line(prev, p);
            prev = p;
        }
    }

    void cubic(QPointF a, QPointF c1, QPointF c2, QPointF b, int depth) {
        const double d1 = std::abs((c1.x() - a.x()) * (b.y() - a.y()) - (c1.y() - a.y()) * (b.x() - a.x()));
        const double d2 = std::abs((c2.x() - a.x()) * (b.y() - a.y()) - (c2.y() - a.y()) * (b.x() - a.x()));
        const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
        const double spread = std::max(d1, d2) / std::max(len, 1e-9);
        const double hull =
            std::max({std::hypot(c1.x() - a.x(), c1.y() - a.y()), std::hypot(c2.x() - b.x(), c2.y() - b.y())});
        if ((len > 1e-9 ? spread * 0.75 <= kTolerance : hull <= kTolerance) || depth >= kMaxDepth) {
            line(a, b);
            return;
        }
        const QPointF ab = (a + c1) / 2, bc = (c1 + c2) / 2, cd = (c2 + b) / 2;
        const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, m = (abc + bcd) / 2;
        cubic(a, ab, abc, m, depth + 1);
        cubic(m, bcd, cd, b, depth + 1);
    }
};

}  // namespace

QRegion rasterizePath(const QPainterPath& path, const QTransform& toDevice, const QRect& clip) {
    constexpr double bias = 0.5;  // sample lines and points at pixel centres
    std::vector<Segment> segments;
    Flattener flat{segments};
    const int count = path.elementCount();
    QPointF start, current;
    bool open = false;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        auto map = [&](double x, double y) { return toDevice.map(QPointF(x, y)); };
        const QPointF p = map(e.x, e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (open) flat.line(current, start);
            start = current = p;
            open = true;
            break;
        case QPainterPath::LineToElement:
            flat.line(current, p);
            current = p;
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= count) break;
            const QPainterPath::Element& e2 = path.elementAt(i + 1);
            const QPainterPath::Element& e3 = path.elementAt(i + 2);
            const QPointF c1 = p;
            const QPointF c2 = map(e2.x, e2.y);
            const QPointF end = map(e3.x, e3.y);
            // A quadratic stored as a cubic has its control point at
            // (3 c1 - start) / 2 = (3 c2 - end) / 2.
            const QPointF q1 = (c1 * 3 - current) / 2, q2 = (c2 * 3 - end) / 2;
            if (std::abs(q1.x() - q2.x()) < 1e-6 && std::abs(q1.y() - q2.y()) < 1e-6)
                flat.quad(current, (q1 + q2) / 2, end);
            else flat.cubic(current, c1, c2, end, 0);
            current = end;
            i += 2;
            break;
        }
        default:
            break;
        }
    }
    if (open) flat.line(current, start);
    if (segments.empty() || clip.isEmpty()) return {};

    double yMin = segments[0].y0, yMax = yMin;
    for (const Segment& s : segments) {
        yMin = std::min({yMin, s.y0, s.y1});
        yMax = std::max({yMax, s.y0, s.y1});
    }
    const int rowFirst = std::max(clip.top(), static_cast<int>(std::ceil(yMin - bias)));
    const int rowEnd = std::min(clip.bottom() + 1, static_cast<int>(std::ceil(yMax - bias)));
    if (rowFirst >= rowEnd) return {};
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<std::vector<Crossing>> rows(static_cast<size_t>(rowEnd - rowFirst));
    for (const Segment& s : segments) {
        const bool down = s.y1 > s.y0;
        const double top = down ? s.y0 : s.y1, bottom = down ? s.y1 : s.y0;
        // Rows whose sample line y + bias lies in [top, bottom).
        const int first = std::max(rowFirst, static_cast<int>(std::ceil(top - bias)));
        const int end = std::min(rowEnd, static_cast<int>(std::ceil(bottom - bias)));
        const double slope = (s.x1 - s.x0) / (s.y1 - s.y0);
        for (int y = first; y < end; ++y) {
            const double x = s.x0 + (y + bias - s.y0) * slope;
            rows[static_cast<size_t>(y - rowFirst)].push_back({x, down ? 1 : -1});
        }
    }
    const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
    // Spans of each row; a row with the same spans as the band above it
    // makes that band taller, so the region comes out in Qt's banded form.
    std::vector<QRect> spans;
    std::vector<std::pair<int, int>> rowSpans;
    size_t bandFirst = 0;
    int bandBottom = INT32_MIN;
    for (int y = rowFirst; y < rowEnd; ++y) {
        auto& row = rows[static_cast<size_t>(y - rowFirst)];
        rowSpans.clear();
        std::sort(row.begin(), row.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        int spanStart = 0;
        bool inside = false;
        for (const Crossing& c : row) {
            winding += c.winding;
            const bool now = evenOdd ? (winding & 1) != 0 : winding != 0;
            if (now == inside) continue;
            // First pixel whose centre is at or right of the crossing.
            const int px = static_cast<int>(std::ceil(c.x - bias));
            if (now) {
                spanStart = px;
            } else {
                const int from = std::max(spanStart, clip.left());
                const int to = std::min(px, clip.right() + 1);
                if (to > from) {
                    if (!rowSpans.empty() && rowSpans.back().second >= from)
                        rowSpans.back().second = std::max(rowSpans.back().second, to);
                    else rowSpans.emplace_back(from, to);
                }
            }
            inside = now;
        }
        if (rowSpans.empty()) continue;
        bool same = bandBottom == y - 1 && spans.size() - bandFirst == rowSpans.size();
        for (size_t i = 0; same && i < rowSpans.size(); ++i) {
            const QRect& r = spans[bandFirst + i];
            same = r.left() == rowSpans[i].first && r.right() + 1 == rowSpans[i].second;
        }
        if (same) {
            for (size_t i = bandFirst; i < spans.size(); ++i) spans[i].setBottom(y);
        } else {
            bandFirst = spans.size();
            for (const auto& [from, to] : rowSpans) spans.emplace_back(from, y, to - from, 1);
        }
        bandBottom = y;
    }
    QRegion region;
    if (!spans.empty()) region.setRects(spans.data(), static_cast<int>(spans.size()));
    return region;
}

}  // namespace swf::render
