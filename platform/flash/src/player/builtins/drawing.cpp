// The drawing API on MovieClip.prototype: clear, beginFill,
// beginGradientFill, lineStyle, moveTo, lineTo, curveTo and endFill, what
// they draw into a clip, and the shape made of it for rendering.

#include "builtins.h"

#include <QPainterPath>
#include <QPointF>

namespace swf::builtins {

namespace {

// Path elements one clip's drawing may hold: a runaway script cannot grow it without end.
constexpr int kMaxDrawingElements = 200000;

// The state is made on the first drawing call to a clip and kept on the clip after that.
DrawingState& drawingOf(Clip& clip) {
    if (!clip.drawing) clip.drawing = std::make_shared<DrawingState>();
    return *clip.drawing;
}

// Counts path elements over the pending line, the open fill, the finished parts and the lines
// waiting on the fill; kMaxDrawingElements is checked against this total.
int elementCount(const DrawingState& d) {
    int n = d.line.elementCount() + (d.fill ? d.fill->path.elementCount() : 0);
    for (const DrawingPart& part : d.parts) n += part.path.elementCount();
    for (const DrawingPart& part : d.fillLines) n += part.path.elementCount();
    return n;
}

// Turns the pending line into a part with the current line style. While a fill is open the part
// waits in fillLines so it ends up above the fill; otherwise it goes straight into parts. The line
// is cleared even when no style is set, so segments drawn without a style are dropped.
void flushLine(DrawingState& d) {
    if (!d.line.isEmpty() && d.lineStyle) {
        DrawingPart part = *d.lineStyle;
        part.path = d.line;
        (d.fill ? d.fillLines : d.parts).push_back(std::move(part));
    }
    d.line = QPainterPath();
}

// A segment to `to` (twips): into the open fill and, with a line style, the line.
void drawSegment(DrawingState& d, const QPointF* control, const QPointF& to) {
    // At the cap the segment is dropped whole and the pen does not move.
    if (elementCount(d) > kMaxDrawingElements) return;
    if (d.fill) {
        // The first segment of a fill starts its path at the pen and records that point as the
        // contour's start, for closing later.
        if (d.fill->path.elementCount() == 0) {
            d.fill->path.moveTo(d.pen);
            d.contourStart = d.pen;
        }
        if (control) d.fill->path.quadTo(*control, to);
        else d.fill->path.lineTo(to);
    }
    if (d.lineStyle) {
        // moveTo moves only the pen, so a line whose end is not at the pen is restarted there.
        if (d.line.elementCount() == 0 || d.line.currentPosition() != d.pen) d.line.moveTo(d.pen);
        if (control) d.line.quadTo(*control, to);
        else d.line.lineTo(to);
    }
    d.pen = to;
}

// Ends the open fill. A contour left open is closed with a line back to its
// start, drawn with the line style like any other.
void endFill(DrawingState& d) {
    // Order matters. The closing segment is drawn first so it also lands in the line. The line is
    // then flushed into fillLines. Last the fill joins parts, followed by its lines, so those
    // lines paint over the fill.
    if (d.fill && d.fill->path.elementCount() > 0 && d.pen != d.contourStart) drawSegment(d, nullptr, d.contourStart);
    flushLine(d);
    if (d.fill) {
        d.parts.push_back(std::move(*d.fill));
        d.fill.reset();
    }
    for (DrawingPart& part : d.fillLines) d.parts.push_back(std::move(part));
    d.fillLines.clear();
}

// Drops the cached shape and marks it stale, so drawingShapeOf builds a new one on the next
// request.
void rebuild(DrawingState& d) {
    d.shape.reset();
    d.dirty = true;
}

// The gradient matrix of beginGradientFill: a {matrixType: "box", x, y, w, h, r}
// box or an {a, b, c, d, tx, ty} matrix, in pixels.
Matrix gradientMatrix(PlayerImpl& p, const Value& m) {
    // A missing or NaN field takes the given fallback.
    auto get = [&](const char* name, double fallback) {
        return numberOr(p, p.getMember(m, QString::fromLatin1(name)), fallback);
    };
    if (p.toString(p.getMember(m, QStringLiteral("matrixType"))) == QLatin1String("box")) {
        const double x = get("x", 0), y = get("y", 0), w = get("w", 0), h = get("h", 0), r = get("r", 0);
        // Width and height are divided by 1638.4 and the centre is put in twips: x 0 and w 100
        // give sx of about 0.061 and a tx of 1000.
        const double sx = w / 1638.4, sy = h / 1638.4;
        return {sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r),
                sy * std::cos(r), (x + w / 2) * 20, (y + h / 2) * 20};
    }
    // A plain matrix keeps a to d as given and turns tx and ty from pixels to twips by multiplying
    // by 20.
    return {get("a", 1), get("b", 0), get("c", 0), get("d", 1), get("tx", 0) * 20, get("ty", 0) * 20};
}

}  // namespace

void registerDrawingApi(PlayerImpl& p) {
    Object* proto = p.clipProto;
    define(p, proto, "clear", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (auto clip = clipOf(self)) {
            DrawingState& d = drawingOf(*clip);
            // Finished parts, open fill, pen and pending line are all reset; only the line style
            // is kept.
            const auto style = d.lineStyle;
            d = DrawingState();
            d.lineStyle = style;  // the line style outlives clear()
        }
        return Value();
    });
    define(p, proto, "beginFill", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip) return Value();
        DrawingState& d = drawingOf(*clip);
        // Any open fill is ended first, so beginFill() with no colour only ends it. Alpha is a
        // percentage, default 100: beginFill(0xFF0000, 50) gives alpha 0.5, stored as 128.
        endFill(d);
        if (!arg(args, 0).isUndefined()) {
            DrawingPart fill;
            fill.paint.color = rgbaOf(p.toNumber(arg(args, 0)), numberOr(p, arg(args, 1), 100) / 100);
            d.fill = std::move(fill);
        }
        rebuild(d);
        return Value();
    });
    define(p, proto, "beginGradientFill", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip) return Value();
        DrawingState& d = drawingOf(*clip);
        endFill(d);
        const QString type = p.toString(arg(args, 0));
        const auto colors = numbersOf(p, arg(args, 1)), alphas = numbersOf(p, arg(args, 2)),
                   ratios = numbersOf(p, arg(args, 3));
        // At most 15 stops are used, as many as the shortest of the colour, alpha and ratio
        // arrays.
        const size_t n = std::min({colors.size(), alphas.size(), ratios.size(), size_t(15)});
        // An unknown type, no stops or a matrix that is not an object opens no fill, though the
        // previous fill has already been ended.
        if ((type != QLatin1String("linear") && type != QLatin1String("radial")) || n == 0 ||
            !arg(args, 4).isObject()) {
            rebuild(d);
            return Value();
        }
        DrawingPart fill;
        fill.paint.kind = type == QLatin1String("linear") ? DrawingPaint::Kind::Linear : DrawingPaint::Kind::Radial;
        for (size_t i = 0; i < n; ++i)
            fill.paint.stops.push_back(
                {std::clamp(ratios[i], 0.0, 255.0) / 255, rgbaOf(colors[i], std::clamp(alphas[i], 0.0, 100.0) / 100)});
        fill.paint.matrix = gradientMatrix(p, arg(args, 4));
        const QString spread = p.toString(arg(args, 5));
        // Spread is 0 for pad or any unknown string, 1 for reflect and 2 for repeat; interpolation
        // is 1 only for linearRGB.
        fill.paint.spread = spread == QLatin1String("reflect") ? 1 : spread == QLatin1String("repeat") ? 2 : 0;
        fill.paint.interpolation = p.toString(arg(args, 6)) == QLatin1String("linearRGB") ? 1 : 0;
        fill.paint.focal = std::clamp(numberOr(p, arg(args, 7), 0), -1.0, 1.0);
        d.fill = std::move(fill);
        rebuild(d);
        return Value();
    });
    define(p, proto, "lineStyle", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip) return Value();
        DrawingState& d = drawingOf(*clip);
        // The line drawn so far is flushed with the old style before the style changes, so each
        // part keeps the style it was drawn with; an undefined thickness turns lines off.
        flushLine(d);
        if (arg(args, 0).isUndefined()) {
            d.lineStyle.reset();
        } else {
            DrawingPart line;
            line.isLine = true;
            // Thickness is clamped to 0..255 pixels and stored in twips: 2 gives 40.
            line.width = std::clamp(numberOr(p, arg(args, 0), 0), 0.0, 255.0) * 20;
            line.paint.color = rgbaOf(numberOr(p, arg(args, 1), 0), numberOr(p, arg(args, 2), 100) / 100);
            // Argument 3 is not read. A missing scale mode means normal, scaling both ways. none
            // blocks both; vertical blocks only horizontal scaling, and horizontal only vertical.
            const QString scale = arg(args, 4).isUndefined() ? QStringLiteral("normal") : p.toString(arg(args, 4));
            line.noHScale = scale == QLatin1String("none") || scale == QLatin1String("vertical");
            line.noVScale = scale == QLatin1String("none") || scale == QLatin1String("horizontal");
            const QString caps = p.toString(arg(args, 5)), joints = p.toString(arg(args, 6));
            // Caps and joints fall back to round for any other or missing string.
            line.cap = caps == QLatin1String("none")     ? Qt::FlatCap
                       : caps == QLatin1String("square") ? Qt::SquareCap
                                                         : Qt::RoundCap;
            line.join = joints == QLatin1String("miter")   ? Qt::MiterJoin
                        : joints == QLatin1String("bevel") ? Qt::BevelJoin
                                                           : Qt::RoundJoin;
            // The miter limit defaults to 3 and is clamped to 1..255.
            line.miterLimit = std::clamp(numberOr(p, arg(args, 7), 3), 1.0, 255.0);
            d.lineStyle = std::move(line);
        }
        rebuild(d);
        return Value();
    });
    define(p, proto, "moveTo", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip || args.size() < 2) return Value();
        DrawingState& d = drawingOf(*clip);
        // Coordinates come in pixels and are stored in twips: moveTo(10, 5) puts the pen at 200,
        // 100. A non-finite coordinate makes the call do nothing.
        const QPointF to(p.toNumber(args[0]) * 20, p.toNumber(args[1]) * 20);
        if (!std::isfinite(to.x()) || !std::isfinite(to.y())) return Value();
        // Moving away closes the fill's current contour with a segment back to its start, so every
        // contour of a fill ends closed.
        if (d.fill && d.fill->path.elementCount() > 0 && d.pen != d.contourStart)
            drawSegment(d, nullptr, d.contourStart);
        d.pen = to;
        d.contourStart = to;
        // Under the cap the fill path starts a new contour here; the line is restarted later, by
        // drawSegment, when the next segment is drawn.
        if (d.fill && elementCount(d) <= kMaxDrawingElements) d.fill->path.moveTo(to);
        return Value();
    });
    define(p, proto, "lineTo", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip || args.size() < 2) return Value();
        DrawingState& d = drawingOf(*clip);
        const QPointF to(p.toNumber(args[0]) * 20, p.toNumber(args[1]) * 20);
        if (!std::isfinite(to.x()) || !std::isfinite(to.y())) return Value();
        drawSegment(d, nullptr, to);
        rebuild(d);
        return Value();
    });
    define(p, proto, "curveTo", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip || args.size() < 4) return Value();
        DrawingState& d = drawingOf(*clip);
        const QPointF control(p.toNumber(args[0]) * 20, p.toNumber(args[1]) * 20);
        const QPointF to(p.toNumber(args[2]) * 20, p.toNumber(args[3]) * 20);
        // Any non-finite control or anchor coordinate drops the whole curve.
        if (!std::isfinite(to.x()) || !std::isfinite(to.y()) || !std::isfinite(control.x()) ||
            !std::isfinite(control.y()))
            return Value();
        drawSegment(d, &control, to);
        rebuild(d);
        return Value();
    });
    define(p, proto, "endFill", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (auto clip = clipOf(self)) {
            DrawingState& d = drawingOf(*clip);
            endFill(d);
            rebuild(d);
        }
        return Value();
    });
}

}  // namespace swf::builtins

namespace swf {

// Returns the cached shape until a drawing call marks it stale. The shape is built from a copy, so
// the open fill, its lines and the pending line are shown without being committed. The order is
// finished parts, then the open fill, its lines, the pending line and a closing line. Nothing
// drawn gives a null shape.
std::shared_ptr<const CharacterDef> drawingShapeOf(DrawingState& d) {
    if (!d.dirty) return d.shape;
    d.dirty = false;
    std::vector<DrawingPart> all = d.parts;
    if (d.fill) all.push_back(*d.fill);
    for (const DrawingPart& part : d.fillLines) all.push_back(part);
    if (!d.line.isEmpty() && d.lineStyle) {
        DrawingPart part = *d.lineStyle;
        part.path = d.line;
        all.push_back(std::move(part));
    }
    // An open fill is shown closed, its closing line drawn too.
    if (d.fill && d.fill->path.elementCount() > 0 && d.lineStyle && d.pen != d.contourStart) {
        DrawingPart part = *d.lineStyle;
        part.path.moveTo(d.pen);
        part.path.lineTo(d.contourStart);
        all.push_back(std::move(part));
    }
    d.shape = all.empty() ? nullptr : makeDrawingShape(all);
    return d.shape;
}

}  // namespace swf
