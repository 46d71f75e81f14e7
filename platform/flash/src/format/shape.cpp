// DefineShape 1-4: style arrays, shape records and the assembly of edges into
// closed contours per fill style.

#include "format/tagparsers.h"

#include "swf/codes.h"

#include <unordered_map>

namespace swf {

namespace {

// Records of one shape; more is refused as corrupt.
constexpr size_t kMaxEdges = 1'000'000;

// One straight or quadratic edge in absolute coordinates, from (x0, y0) to (x1, y1); (cx, cy) is
// the control point and is used only when curved.
struct Edge {
    int x0, y0, cx, cy, x1, y1;
    bool curved;
    int fill0, fill1, line;  // 1-based style indices in the layer, 0 none
};

bool readGradient(Reader& in, int shapeVersion, bool focal, FillStyle& style) {
    // The head byte packs the spread in its top two bits, the interpolation in the next two and
    // the stop count in the low four, so at most 15 stops; 0x43 gives spread 1, interpolation 0
    // and three stops.
    const uint8_t head = in.u8();
    style.spread = (head >> 6) & 3;
    if (style.spread > code::kSpreadRepeat) style.spread = code::kSpreadPad;  // reserved
    style.interpolation = (head >> 4) & 3;
    const int count = head & 15;
    for (int i = 0; i < count; ++i) {
        GradientStop stop;
        stop.ratio = in.u8() / 255.0;
        stop.color = shapeVersion >= 3 ? in.rgba() : in.rgb();
        style.stops.push_back(stop);
    }
    if (focal) {
        // The focal point is clamped to [−1, 1].
        style.focal = in.fixed8();
        if (style.focal < -1) style.focal = -1;
        if (style.focal > 1) style.focal = 1;
    }
    return !in.overflow();
}

bool readFillStyle(Reader& in, int shapeVersion, const Dictionary& dictionary, FillStyle& style) {
    const uint8_t type = in.u8();
    switch (type) {
    case code::kFillSolid:
        style.type = FillStyle::Solid;
        style.color = shapeVersion >= 3 ? in.rgba() : in.rgb();
        break;
    case code::kFillLinearGradient:
    case code::kFillRadialGradient:
    case code::kFillFocalGradient:
        style.type = type == code::kFillLinearGradient   ? FillStyle::Linear
                     : type == code::kFillRadialGradient ? FillStyle::Radial
                                                         : FillStyle::Focal;
        style.matrix = in.matrix();
        if (!readGradient(in, shapeVersion, type == code::kFillFocalGradient, style)) return false;
        break;
    case code::kFillRepeatingBitmap:
    case code::kFillClippedBitmap:
    case code::kFillRepeatingBitmapNonSmoothed:
    case code::kFillClippedBitmapNonSmoothed: {
        style.type = FillStyle::Bitmap;
        const uint16_t bitmapId = in.u16();
        style.matrix = in.matrix();
        // Repeat and smoothing are each shared by two of the four bitmap codes.
        style.repeat = type == code::kFillRepeatingBitmap || type == code::kFillRepeatingBitmapNonSmoothed;
        style.smooth = type == code::kFillRepeatingBitmap || type == code::kFillClippedBitmap;
        // The bitmap is looked up while parsing, so it must be defined earlier. A missing id, or a
        // character that is not a bitmap, leaves the fill without a bitmap but still accepted.
        auto it = dictionary.characters.find(bitmapId);
        if (it != dictionary.characters.end() && it->second->kind() == CharacterKind::Bitmap) style.bitmap = it->second;
        break;
    }
    default:
        // An unknown fill type fails the style, and with it the whole shape.
        return false;
    }
    return !in.overflow();
}

// In version 1 the byte is the count even when it equals kExtendedCount; later versions then read
// a 16-bit count after it.
int readCount(Reader& in, int shapeVersion) {
    int count = in.u8();
    if (count == code::kExtendedCount && shapeVersion >= 2) count = in.u16();
    return count;
}

pm::Status readStyles(Reader& in, int shapeVersion, const Dictionary& dictionary, ShapeLayer& layer) {
    const int fills = readCount(in, shapeVersion);
    for (int i = 0; i < fills; ++i) {
        FillStyle style;
        if (!readFillStyle(in, shapeVersion, dictionary, style))
            return pm::makeError(QStringLiteral("bad fill style %1").arg(i + 1));
        layer.fillStyles.push_back(std::move(style));
    }
    const int lines = readCount(in, shapeVersion);
    for (int i = 0; i < lines; ++i) {
        LineStyle style;
        style.width = in.u16();
        if (shapeVersion >= 4) {
            // Indexed by code::LineCap and code::LineJoin; 3 is none of them.
            static const Qt::PenCapStyle caps[4] = {Qt::RoundCap, Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
            static const Qt::PenJoinStyle joins[4] = {Qt::RoundJoin, Qt::BevelJoin, Qt::MiterJoin, Qt::RoundJoin};
            // The flag fields after the width fill two bytes bit by bit. u16 dropped any leftover
            // bits, so they start on a byte boundary, and the next byte read drops the bit buffer
            // again.
            style.startCap = caps[in.ubits(2)];
            const int join = static_cast<int>(in.ubits(2));
            style.join = joins[join];
            style.hasFill = in.ubits(1);
            style.noHScale = in.ubits(1);
            style.noVScale = in.ubits(1);
            in.ubits(1);  // pixel hinting
            in.ubits(5);
            in.ubits(1);  // no close
            in.ubits(2);  // end cap: QPen has one cap style, the start cap is used
            // A miter limit follows only for miter joins.
            if (join == code::kJoinMiter) style.miterLimit = in.fixed8();
            if (style.hasFill) {
                if (!readFillStyle(in, shapeVersion, dictionary, style.fill))
                    return pm::makeError(QStringLiteral("bad line fill %1").arg(i + 1));
                // The pen colour stands in for a non-solid line fill: the first gradient stop, or
                // a default Rgba when there are no stops, as with bitmaps.
                style.color = style.fill.type == FillStyle::Solid ? style.fill.color
                              : style.fill.stops.empty()          ? Rgba{}
                                                                  : style.fill.stops.front().color;
            } else {
                style.color = in.rgba();
            }
        } else {
            style.color = shapeVersion >= 3 ? in.rgba() : in.rgb();
        }
        if (in.overflow()) return pm::makeError(QStringLiteral("truncated line style %1").arg(i + 1));
        layer.lineStyles.push_back(std::move(style));
    }
    return {};
}

// Packs x into the high and y into the low 32 bits. Negative values keep their bit patterns, so
// each point gets its own key.
uint64_t pointKey(int x, int y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

// Assumes the path's current point is the edge's start, or its end when reversed; a curve's
// control point serves both directions.
void appendEdge(QPainterPath& path, const Edge& e, bool reversed) {
    if (!reversed) {
        if (e.curved) path.quadTo(e.cx, e.cy, e.x1, e.y1);
        else path.lineTo(e.x1, e.y1);
    } else {
        if (e.curved) path.quadTo(e.cx, e.cy, e.x0, e.y0);
        else path.lineTo(e.x0, e.y0);
    }
}

// Builds the closed contours of every fill style of a layer. Each edge with
// the style on its right side (fill1) is taken as drawn, each with the style
// on its left (fill0) reversed, so that the edges of one style join end to
// start; the contours are then followed from edge to edge.
void assembleFills(const std::vector<Edge>& edges, ShapeLayer& layer) {
    const int styleCount = static_cast<int>(layer.fillStyles.size());
    struct Directed {
        int index;
        bool reversed;
    };
    std::vector<std::vector<Directed>> perStyle(styleCount);
    // Style indices outside the layer's fill list are ignored. An edge with a fill on each side
    // goes into both styles' lists.
    for (int i = 0; i < static_cast<int>(edges.size()); ++i) {
        const Edge& e = edges[i];
        if (e.fill0 == e.fill1) continue;  // same style on both sides: an inner edge
        if (e.fill1 > 0 && e.fill1 <= styleCount) perStyle[e.fill1 - 1].push_back({i, false});
        if (e.fill0 > 0 && e.fill0 <= styleCount) perStyle[e.fill0 - 1].push_back({i, true});
    }
    for (int s = 0; s < styleCount; ++s) {
        const auto& list = perStyle[s];
        if (list.empty()) continue;
        std::unordered_map<uint64_t, std::vector<int>> byStart;
        byStart.reserve(list.size() * 2);
        auto startOf = [&](const Directed& d) {
            const Edge& e = edges[d.index];
            return d.reversed ? pointKey(e.x1, e.y1) : pointKey(e.x0, e.y0);
        };
        auto endOf = [&](const Directed& d, int& x, int& y) {
            const Edge& e = edges[d.index];
            x = d.reversed ? e.x0 : e.x1;
            y = d.reversed ? e.y0 : e.y1;
        };
        // Filled in reverse, so the back of each bucket holds its lowest list index, and when
        // several edges leave one point the earliest in file order is taken first.
        for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) byStart[startOf(list[i])].push_back(i);
        std::vector<char> used(list.size(), 0);
        QPainterPath path;
        // Each unused edge starts a contour that follows matching start points until it returns to
        // its start point or finds no unused continuation; closeSubpath then closes any gap with a
        // straight line.
        for (size_t first = 0; first < list.size(); ++first) {
            if (used[first]) continue;
            const Edge& e0 = edges[list[first].index];
            const int sx = list[first].reversed ? e0.x1 : e0.x0, sy = list[first].reversed ? e0.y1 : e0.y0;
            path.moveTo(sx, sy);
            size_t current = first;
            while (true) {
                used[current] = 1;
                appendEdge(path, edges[list[current].index], list[current].reversed);
                int x, y;
                endOf(list[current], x, y);
                if (x == sx && y == sy) break;
                auto it = byStart.find(pointKey(x, y));
                if (it == byStart.end()) break;
                // Used edges are popped from the bucket lazily, so each entry is examined at most
                // once more.
                auto& candidates = it->second;
                while (!candidates.empty() && used[candidates.back()]) candidates.pop_back();
                if (candidates.empty()) break;
                current = static_cast<size_t>(candidates.back());
                candidates.pop_back();
            }
            path.closeSubpath();
        }
        // One path per style holds all that style's contours, tagged with its 0-based style index;
        // styles with no edges get no entry.
        layer.fills.emplace_back(s, std::move(path));
    }
}

// Lines: the edges of each line style, joined where one ends where the next
// begins, drawn in style order.
void assembleLines(const std::vector<Edge>& edges, ShapeLayer& layer) {
    const int styleCount = static_cast<int>(layer.lineStyles.size());
    std::vector<QPainterPath> paths(styleCount);
    // INT32_MIN marks "no previous end", so the first edge of each style always starts with
    // moveTo.
    std::vector<std::pair<int, int>> lastEnd(styleCount, {INT32_MIN, INT32_MIN});
    for (const Edge& e : edges) {
        if (e.line <= 0 || e.line > styleCount) continue;
        QPainterPath& path = paths[e.line - 1];
        auto& last = lastEnd[e.line - 1];
        // An edge joins the previous one of its style only when it starts where that one ended,
        // even if other styles' edges came in between.
        if (last.first != e.x0 || last.second != e.y0) path.moveTo(e.x0, e.y0);
        appendEdge(path, e, false);
        last = {e.x1, e.y1};
    }
    for (int s = 0; s < styleCount; ++s)
        if (!paths[s].isEmpty()) layer.lines.emplace_back(s, std::move(paths[s]));
}

}  // namespace

// Reads the style arrays, then bit-packed records until an all-zero state-change record. Each
// new-styles record closes the current layer, assembling its edges, and opens another layer whose
// style indices start afresh. Without styles, as for glyphs, one fill stands for every non-zero
// fill index.
pm::Status parseShapeRecords(Reader& in, int shapeVersion, bool withStyles, const Dictionary& dictionary,
                             ShapeDef& shape) {
    shape.layers.clear();
    shape.layers.emplace_back();
    if (withStyles) {
        pm::Status st = readStyles(in, shapeVersion, dictionary, shape.layers.back());
        if (!st) return st;
    } else {
        // Glyphs get one made-up fill style, so that fill index 1 resolves.
        FillStyle glyphFill;
        glyphFill.color = Rgba{0, 0, 0, 255};
        shape.layers.back().fillStyles.push_back(glyphFill);
    }
    // These are the bit widths of the fill and line style numbers in the records that follow; a
    // new-styles record replaces them.
    int fillBits = static_cast<int>(in.ubits(4));
    int lineBits = static_cast<int>(in.ubits(4));
    std::vector<Edge> edges;
    int x = 0, y = 0, fill0 = 0, fill1 = 0, line = 0;
    auto finishLayer = [&]() {
        assembleFills(edges, shape.layers.back());
        assembleLines(edges, shape.layers.back());
        edges.clear();
    };
    size_t total = 0;
    while (true) {
        if (in.overflow()) return pm::makeError(QStringLiteral("shape records end early"));
        if (in.ubits(1) == 0) {
            // State-change flags: 1 moves the pen, 2 and 4 set the left and right fills, 8 sets
            // the line, and 16 brings new styles.
            const uint32_t flags = in.ubits(5);
            if (flags == 0) break;  // end of shape
            if (flags & 1) {        // move to
                const int bits = static_cast<int>(in.ubits(5));
                // Move targets are absolute, while edge records are relative to the pen.
                x = in.sbits(bits);
                y = in.sbits(bits);
            }
            if (flags & 2) fill0 = static_cast<int>(in.ubits(fillBits));
            if (flags & 4) fill1 = static_cast<int>(in.ubits(fillBits));
            if (flags & 8) line = static_cast<int>(in.ubits(lineBits));
            if (flags & 16) {
                if (shapeVersion < 2 || !withStyles)
                    return pm::makeError(QStringLiteral("new styles in a DefineShape"));
                finishLayer();
                shape.layers.emplace_back();
                pm::Status st = readStyles(in, shapeVersion, dictionary, shape.layers.back());
                if (!st) return st;
                fillBits = static_cast<int>(in.ubits(4));
                lineBits = static_cast<int>(in.ubits(4));
                // Indices restart at "none", because the new layer's styles are separate.
                fill0 = fill1 = line = 0;
            }
            if (!withStyles) {
                // Glyphs have one fill; any non-zero index is it.
                fill0 = fill0 ? 1 : 0;
                fill1 = fill1 ? 1 : 0;
            }
            continue;
        }
        const bool straight = in.ubits(1);
        // Deltas use the 4-bit value plus 2 bits, so 2 to 17 bits.
        const int bits = static_cast<int>(in.ubits(4)) + 2;
        Edge e{x, y, 0, 0, 0, 0, !straight, fill0, fill1, line};
        if (straight) {
            int dx = 0, dy = 0;
            // A general line has both deltas; otherwise a second flag picks a vertical line (dy
            // only) or a horizontal one (dx only).
            if (in.ubits(1)) {
                dx = in.sbits(bits);
                dy = in.sbits(bits);
            } else if (in.ubits(1)) {
                dy = in.sbits(bits);
            } else {
                dx = in.sbits(bits);
            }
            x += dx;
            y += dy;
        } else {
            // The anchor delta is relative to the control point: from (0, 0), deltas (10, 0) then
            // (0, 10) give control (10, 0) and end (10, 10).
            e.cx = x + in.sbits(bits);
            e.cy = y + in.sbits(bits);
            x = e.cx + in.sbits(bits);
            y = e.cy + in.sbits(bits);
        }
        e.x1 = x;
        e.y1 = y;
        if (in.overflow()) return pm::makeError(QStringLiteral("shape records end early"));
        // total spans all layers, so kMaxEdges bounds the whole shape.
        if (++total > kMaxEdges) return pm::makeError(QStringLiteral("too many edges"));
        edges.push_back(e);
    }
    finishLayer();
    return {};
}

// Merges every fill contour of every layer into one path with the shape's fill rule; line paths
// are not included.
QPainterPath ShapeDef::outline() const {
    QPainterPath all;
    all.setFillRule(windingFill ? Qt::WindingFill : Qt::OddEvenFill);
    for (const ShapeLayer& layer : layers)
        for (const auto& fill : layer.fills) all.addPath(fill.second);
    return all;
}

pm::Status parseShapeTag(int tagCode, Reader& in, Dictionary& dictionary) {
    // Any tag code other than the first three is read as DefineShape4.
    const int version = tagCode == code::kDefineShape    ? 1
                        : tagCode == code::kDefineShape2 ? 2
                        : tagCode == code::kDefineShape3 ? 3
                                                         : 4;
    auto shape = std::make_shared<ShapeDef>();
    shape->id = in.u16();
    shape->shapeBounds = in.rect();
    if (version == 4) {
        // Only DefineShape4 has edge bounds and a flags byte. The bit valued 4 selects the winding
        // fill rule; otherwise odd-even is used.
        in.rect();  // edge bounds
        const uint8_t flags = in.u8();
        shape->windingFill = flags & 4;
    }
    // DefineShape version 1 is named without a number in errors.
    if (in.overflow())
        return pm::makeError(QStringLiteral("DefineShape%1 header is truncated")
                                 .arg(version == 1 ? QString() : QString::number(version)));
    pm::Status st = parseShapeRecords(in, version, true, dictionary, *shape);
    if (!st)
        return pm::makeError(QStringLiteral("DefineShape%1 %2: %3")
                                 .arg(version == 1 ? QString() : QString::number(version))
                                 .arg(shape->id)
                                 .arg(st.error()));
    // The rule is set on each fill after assembly, since assembleFills builds the paths with
    // QPainterPath's default rule.
    for (ShapeLayer& layer : shape->layers)
        for (auto& fill : layer.fills) fill.second.setFillRule(shape->windingFill ? Qt::WindingFill : Qt::OddEvenFill);
    // A parsed shape replaces any character already registered under its id; a failed shape leaves
    // the dictionary unchanged.
    dictionary.characters[shape->id] = shape;
    return {};
}

}  // namespace swf
