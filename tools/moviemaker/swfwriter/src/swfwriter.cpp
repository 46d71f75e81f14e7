/*
 * Encodes SWF movies. Value records (rectangles, matrices, colour transforms, filters) are encoded
 * as bit-packed byte arrays, and tagRecord frames any body as a tag. ShapeBuilder collects style
 * changes and edges in twips, and encode turns them into shape records. Timeline appends placement
 * and control tags and counts ShowFrame tags. Movie keeps the definition tags in call order.
 * finish then writes the header, file attributes, background, definitions and root timeline, and
 * can zlib-compress everything after the first eight bytes.
 */
#include "swfwriter/swfwriter.h"

#include "swf/codes.h"

#include "bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace swfw {

using namespace detail;

namespace {

using namespace swf::code;  // tag codes

constexpr double kPi = 3.14159265358979323846;

// Signed width of the value in 16.16 form: 1.0 becomes 65536, which needs 17 bits, so 18 with the
// sign.
int fixedBits(double v) { return BitWriter::bitsSigned(BitWriter::toFixed(v)); }

void rgba(QByteArray& out, Color c) {
    u8(out, c.r);
    u8(out, c.g);
    u8(out, c.b);
    u8(out, c.a);
}

// Counts below kExtendedCount fit in one byte. Larger counts write kExtendedCount as a marker,
// followed by a 16-bit count.
void styleCount(QByteArray& out, std::size_t count) {
    if (count < kExtendedCount) {
        u8(out, static_cast<unsigned>(count));
    } else {
        u8(out, kExtendedCount);
        u16(out, static_cast<unsigned>(count));
    }
}

}  // namespace

QByteArray encodeZlib(const QByteArray& data) {
    // compressBound gives the worst-case output size. compress2 writes the real size back into
    // size, and the buffer is then shrunk to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
              static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

QByteArray encodeU16(unsigned v) {
    QByteArray out;
    u16(out, v);
    return out;
}

QByteArray encodeU32(uint32_t v) {
    QByteArray out;
    u32(out, v);
    return out;
}

QByteArray encodeString(const QString& s) {
    QByteArray out;
    str(out, s);
    return out;
}

// ---- value records -------------------------------------------------------

Matrix Matrix::transform(double x, double y, double sx, double sy, double degrees) {
    // Any negative sy means "same as sx", so this call always scales both axes uniformly when sy
    // is left negative.
    if (sy < 0) sy = sx;
    const double r = degrees * kPi / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    // The scaled, rotated x axis lands in (a, b) and the y axis in (c, d). For example, 90° with
    // sx = sy = 2 gives a ≈ 0, b = 2, c = -2, d ≈ 0.
    return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
}

Matrix Matrix::operator*(const Matrix& m) const {
    // The product applies m first and then this matrix; the translation of m is carried through
    // this matrix's linear part before this tx/ty is added.
    return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
}

QByteArray encodeRect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
    BitWriter w;
    // All four fields share one width that fits the widest value. For 0, 11000, 0, 8000 twips,
    // 11000 needs 15 signed bits, so 5 + 4×15 = 65 bits, which take() pads to 9 bytes.
    const int n = std::max({BitWriter::bitsSigned(xMin), BitWriter::bitsSigned(xMax), BitWriter::bitsSigned(yMin),
                            BitWriter::bitsSigned(yMax)});
    w.ub(static_cast<uint32_t>(n), 5);
    w.sb(xMin, n);
    w.sb(xMax, n);
    w.sb(yMin, n);
    w.sb(yMax, n);
    return w.take();
}

QByteArray encodeMatrix(const Matrix& m) {
    BitWriter w;
    // The scale section is left out when a and d are both exactly 1. Its flag bit still takes a
    // place.
    if (m.a != 1 || m.d != 1) {
        const int n = std::max(fixedBits(m.a), fixedBits(m.d));
        w.ub(1, 1);
        w.ub(static_cast<uint32_t>(n), 5);
        w.fb(m.a, n);
        w.fb(m.d, n);
    } else {
        w.ub(0, 1);
    }
    // The rotate/skew section is present only when b or c is non-zero.
    if (m.b != 0 || m.c != 0) {
        const int n = std::max(fixedBits(m.b), fixedBits(m.c));
        w.ub(1, 1);
        w.ub(static_cast<uint32_t>(n), 5);
        w.fb(m.b, n);
        w.fb(m.c, n);
    } else {
        w.ub(0, 1);
    }
    // tx/ty are held in pixels and become twips here. A zero translation is just a 5-bit zero
    // width, so an identity matrix at the origin fits in 7 bits, one byte.
    const int32_t tx = twips(m.tx), ty = twips(m.ty);
    const int n = (tx == 0 && ty == 0) ? 0 : std::max(BitWriter::bitsSigned(tx), BitWriter::bitsSigned(ty));
    w.ub(static_cast<uint32_t>(n), 5);
    if (n) {
        w.sb(tx, n);
        w.sb(ty, n);
    }
    return w.take();
}

QByteArray encodeColorTransform(const ColorTransform& c) {
    // Multipliers are 8.8 values, so 1.0 becomes 256, the neutral value that lets the multiply
    // section be left out.
    const auto mult = [](double v) { return static_cast<int32_t>(std::lround(v * 256.0)); };
    const int32_t mults[4] = {mult(c.rMult), mult(c.gMult), mult(c.bMult), mult(c.aMult)};
    const int32_t adds[4] = {c.rAdd, c.gAdd, c.bAdd, c.aAdd};
    const bool hasMult = mults[0] != 256 || mults[1] != 256 || mults[2] != 256 || mults[3] != 256;
    const bool hasAdd = adds[0] || adds[1] || adds[2] || adds[3];
    // n starts at 1 and grows only over the sections that will be written. For example, rMult 0.5
    // becomes 128, which needs 9 signed bits. The width goes into a 4-bit field.
    int n = 1;
    for (int i = 0; i < 4; ++i) {
        if (hasMult) n = std::max(n, BitWriter::bitsSigned(mults[i]));
        if (hasAdd) n = std::max(n, BitWriter::bitsSigned(adds[i]));
    }
    BitWriter w;
    w.ub(hasAdd, 1);
    w.ub(hasMult, 1);
    w.ub(static_cast<uint32_t>(n), 4);
    if (hasMult)
        for (int32_t v : mults) w.sb(v, n);
    if (hasAdd)
        for (int32_t v : adds) w.sb(v, n);
    return w.take();
}

QByteArray tagRecord(int code, const QByteArray& body) {
    QByteArray out;
    // Bitmaps always get the long form, as some players expect.
    const bool longForm = body.size() >= kLongTagLength || code == kDefineBitsJpeg2 || code == kDefineBitsLossless2;
    if (longForm) {
        u16(out, static_cast<unsigned>(code << 6 | kLongTagLength));
        u32(out, static_cast<uint32_t>(body.size()));
    } else {
        u16(out, static_cast<unsigned>(code << 6 | body.size()));
    }
    out.append(body);
    return out;
}

// ---- fills and shapes ------------------------------------------------------

FillStyle FillStyle::linear(double x0, double y0, double x1, double y1, std::vector<GradientStop> stops) {
    // The gradient square spans -16384..16384 twips along x.
    const double dx = x1 - x0, dy = y1 - y0;
    // The 0.05-pixel floor keeps the scale from reaching zero when both points coincide; the ×20
    // converts the length to twips.
    const double length = std::max(std::hypot(dx, dy), 0.05) * 20.0;
    // s maps the 32768-twip gradient square onto the line between the points. From (0,0) to
    // (100,0) that is 2000/32768 ≈ 0.061 with angle 0, centred at (50,0).
    const double s = length / 32768.0, angle = std::atan2(dy, dx);
    FillStyle f;
    f.kind = Kind::LinearGradient;
    f.stops = std::move(stops);
    f.matrix = {std::cos(angle) * s, std::sin(angle) * s, -std::sin(angle) * s,
                std::cos(angle) * s, (x0 + x1) / 2,       (y0 + y1) / 2};
    return f;
}

FillStyle FillStyle::radial(double cx, double cy, double radius, std::vector<GradientStop> stops) {
    // The gradient square's half-width of 16384 twips is scaled onto the radius: a 50-pixel radius
    // gives 1000/16384 ≈ 0.061.
    const double s = radius * 20.0 / 16384.0;
    FillStyle f;
    f.kind = Kind::RadialGradient;
    f.stops = std::move(stops);
    f.matrix = {s, 0, 0, s, cx, cy};
    return f;
}

FillStyle FillStyle::bitmap(uint16_t id, const Matrix& m, bool clipped) {
    // Bitmap fills map one bitmap pixel to one twip: scale by 20 for pixels.
    FillStyle f;
    f.kind = clipped ? Kind::ClippedBitmap : Kind::RepeatingBitmap;
    f.bitmapId = id;
    // Only the linear part is scaled by 20; the translation stays in pixels, because encodeMatrix
    // converts tx/ty to twips itself.
    f.matrix = {m.a * 20, m.b * 20, m.c * 20, m.d * 20, m.tx, m.ty};
    return f;
}

int ShapeBuilder::addFill(const FillStyle& fill) {
    // Styles go into the newest group. The returned index starts at 1, because shape records use 0
    // for "no style". groups_ must already hold a group.
    groups_.back().fills.push_back(fill);
    return static_cast<int>(groups_.back().fills.size());
}

int ShapeBuilder::addLine(const LineStyle& line) {
    groups_.back().lines.push_back(line);
    // The widest line across all groups sets the padding that encode adds to the bounds.
    maxLineWidth_ = std::max(maxLineWidth_, line.width);
    return static_cast<int>(groups_.back().lines.size());
}

void ShapeBuilder::newStyles() {
    // The new group's index is stored in fill0. Styles added afterwards go to that group, and
    // their indices start again at 1.
    Record r{Record::NewStyles};
    r.fill0 = static_cast<int>(groups_.size());
    records_.push_back(r);
    groups_.emplace_back();
}

void ShapeBuilder::setBounds(double xMin, double yMin, double xMax, double yMax) {
    // The order xMin, xMax, yMin, yMax matches the RECT field order that encode copies out.
    bounds_ = std::array<int32_t, 4>{twips(xMin), twips(xMax), twips(yMin), twips(yMax)};
}

bool ShapeBuilder::needsShape4() const {
    // DefineShape4 is used when it is forced or when any line style in any group needs it.
    if (shape4_) return true;
    for (const Group& g : groups_)
        for (const LineStyle& l : g.lines)
            if (l.needsShape4()) return true;
    return false;
}

// fill1 comes first among the arguments. encodeRecords treats negative values as "leave
// unchanged".
void ShapeBuilder::setFill(int fill1, int fill0) {
    Record r{Record::Style};
    r.fill0 = fill0;
    r.fill1 = fill1;
    records_.push_back(r);
}

void ShapeBuilder::setLine(int line) {
    Record r{Record::Style};
    r.line = line;
    records_.push_back(r);
}

void ShapeBuilder::extend(int32_t x, int32_t y) {
    // The first point sets the bounds outright. Later points only widen them.
    if (!hasBounds_) {
        minX_ = maxX_ = x;
        minY_ = maxY_ = y;
        hasBounds_ = true;
        return;
    }
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
}

void ShapeBuilder::moveTo(double x, double y) {
    Record r{Record::Move};
    r.x = twips(x);
    r.y = twips(y);
    penX_ = r.x;
    penY_ = r.y;
    records_.push_back(r);
    extend(r.x, r.y);
}

void ShapeBuilder::lineTo(double x, double y) {
    Record r{Record::Line};
    r.x = twips(x);
    r.y = twips(y);
    // Lines are compared after rounding to twips, so a lineTo(10.01, y) right after (10.0, y)
    // lands on the same 200 twips and is dropped.
    if (r.x == penX_ && r.y == penY_) return;
    penX_ = r.x;
    penY_ = r.y;
    records_.push_back(r);
    extend(r.x, r.y);
}

void ShapeBuilder::curveTo(double cx, double cy, double x, double y) {
    Record r{Record::Curve};
    r.cx = twips(cx);
    r.cy = twips(cy);
    r.x = twips(x);
    r.y = twips(y);
    // A curve is dropped only when its control point and end point both equal the pen.
    if (r.x == penX_ && r.y == penY_ && r.cx == penX_ && r.cy == penY_) return;
    penX_ = r.x;
    penY_ = r.y;
    records_.push_back(r);
    // The control point widens the bounds too, so the edge box can be larger than the curve
    // itself.
    extend(r.cx, r.cy);
    extend(r.x, r.y);
}

void ShapeBuilder::rect(double x, double y, double w, double h, int fill, int line) {
    polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, fill, line);
}

void ShapeBuilder::polygon(const std::vector<std::pair<double, double>>& points, int fill, int line) {
    // Fewer than two points emit nothing, not even style records.
    if (points.size() < 2) return;
    // The fill goes on the fill1 side, and fill0 is set to 0 explicitly.
    setFill(fill, 0);
    setLine(line);
    moveTo(points[0].first, points[0].second);
    for (std::size_t i = 1; i < points.size(); ++i) lineTo(points[i].first, points[i].second);
    // This closes the outline; the line is dropped when the last point already equals the first.
    lineTo(points[0].first, points[0].second);
}

void ShapeBuilder::roundRect(double x, double y, double w, double h, double r, int fill, int line) {
    // The radius is clamped so opposite corners cannot overlap: w = 40, h = 10, r = 8 gives r = 5.
    r = std::min({r, w / 2, h / 2});
    setFill(fill, 0);
    setLine(line);
    moveTo(x + r, y);
    lineTo(x + w - r, y);
    // Each corner is one quadratic curve whose control point sits on the square corner.
    curveTo(x + w, y, x + w, y + r);
    lineTo(x + w, y + h - r);
    curveTo(x + w, y + h, x + w - r, y + h);
    lineTo(x + r, y + h);
    curveTo(x, y + h, x, y + h - r);
    lineTo(x, y + r);
    curveTo(x, y, x + r, y);
}

void ShapeBuilder::ellipse(double cx, double cy, double rx, double ry, int fill, int line) {
    // Eight quadratic segments; control points on the circumscribed octagon.
    setFill(fill, 0);
    setLine(line);
    // 1/cos(π/8) ≈ 1.0824 puts each control point where the tangents at the two ends of its 45°
    // arc meet. With rx = 100, the control points lie at about 108.24.
    const double k = 1.0 / std::cos(kPi / 8);
    moveTo(cx + rx, cy);
    for (int i = 1; i <= 8; ++i) {
        const double mid = (i - 0.5) * kPi / 4, end = i * kPi / 4;
        curveTo(cx + rx * k * std::cos(mid), cy + ry * k * std::sin(mid), cx + rx * std::cos(end),
                cy + ry * std::sin(end));
    }
}

// Always true; encodeStyles writes every fill and line colour with alpha.
bool ShapeBuilder::usesAlpha() const { return true; }

// Writes the fill array and then the line array, each led by its count. The line entry is
// LINESTYLE2 when shape4 is set and a plain width and colour otherwise.
QByteArray ShapeBuilder::encodeStyles(const Group& group, bool shape4) const {
    QByteArray out;
    // Fill styles (RGBA colours).
    styleCount(out, group.fills.size());
    for (const FillStyle& f : group.fills) {
        switch (f.kind) {
        case FillStyle::Kind::Solid:
            u8(out, kFillSolid);
            rgba(out, f.color);
            break;
        case FillStyle::Kind::LinearGradient:
        case FillStyle::Kind::RadialGradient: {
            u8(out, f.kind == FillStyle::Kind::LinearGradient ? kFillLinearGradient : kFillRadialGradient);
            out.append(encodeMatrix(f.matrix));
            // At most 15 stops are written and the rest are dropped. The spread and interpolation
            // bits of the count byte stay zero.
            const std::size_t count = std::min<std::size_t>(f.stops.size(), 15);
            u8(out, static_cast<unsigned>(count));  // pad spread, normal RGB interpolation
            for (std::size_t i = 0; i < count; ++i) {
                u8(out, f.stops[i].ratio);
                rgba(out, f.stops[i].color);
            }
            break;
        }
        case FillStyle::Kind::ClippedBitmap:
        case FillStyle::Kind::RepeatingBitmap: {
            const bool clipped = f.kind == FillStyle::Kind::ClippedBitmap;
            // The smoothed flag picks between the smoothed and non-smoothed code for the same
            // clipping mode.
            u8(out, f.smoothed ? (clipped ? kFillClippedBitmap : kFillRepeatingBitmap)
                               : (clipped ? kFillClippedBitmapNonSmoothed : kFillRepeatingBitmapNonSmoothed));
            u16(out, f.bitmapId);
            out.append(encodeMatrix(f.matrix));
            break;
        }
        }
    }
    styleCount(out, group.lines.size());
    for (const LineStyle& l : group.lines) {
        // The width is written in twips as 16 bits: 2 pixels becomes 40.
        u16(out, static_cast<unsigned>(twips(l.width)));
        if (shape4) {
            // LINESTYLE2: start cap, join, no fill, the scale flags, no pixel
            // hinting; no close off, end cap; the miter limit (8.8).
            BitWriter w;
            w.ub(static_cast<uint32_t>(l.startCap), 2);
            w.ub(static_cast<uint32_t>(l.join), 2);
            w.ub(0, 1);
            w.ub(l.noHScale, 1);
            w.ub(l.noVScale, 1);
            w.ub(0, 1);
            w.ub(0, 5);
            w.ub(0, 1);
            w.ub(static_cast<uint32_t>(l.endCap), 2);
            out.append(w.take());
            // The miter limit is present only for miter joins, as 8.8: 3.0 becomes 768.
            if (l.join == LineStyle::Join::Miter) u16(out, static_cast<unsigned>(std::lround(l.miterLimit * 256)));
        }
        rgba(out, l.color);
    }
    return out;
}

QByteArray ShapeBuilder::encode(int32_t bounds[4], int32_t edges[4]) const {
    // The bounds grow by half the widest line so strokes are not clipped, while edges keeps the
    // bare outline. For example, outline 0..2000 twips with 4-pixel lines gives a pad of 40 and
    // bounds of -40..2040. An explicit setBounds replaces both.
    const int32_t pad = twips(maxLineWidth_ / 2);
    if (edges) {
        edges[0] = minX_;
        edges[1] = maxX_;
        edges[2] = minY_;
        edges[3] = maxY_;
    }
    bounds[0] = minX_ - pad;
    bounds[1] = maxX_ + pad;
    bounds[2] = minY_ - pad;
    bounds[3] = maxY_ + pad;
    if (bounds_) {
        for (std::size_t i = 0; i < 4; ++i) {
            bounds[i] = (*bounds_)[i];
            if (edges) edges[i] = (*bounds_)[i];
        }
    }
    const bool shape4 = needsShape4();
    // Only the first group's styles go at the head. Later groups are written inline where their
    // NewStyles record falls.
    QByteArray out = encodeStyles(groups_.front(), shape4);
    // The index widths follow the style counts: 3 fills need 2 bits.
    encodeRecords(out, BitWriter::bitsUnsigned(static_cast<uint32_t>(groups_.front().fills.size())),
                  BitWriter::bitsUnsigned(static_cast<uint32_t>(groups_.front().lines.size())), shape4);
    return out;
}

QByteArray ShapeBuilder::encodeGlyph() const {
    QByteArray out;
    // No style arrays are written. The index widths are fixed at one fill bit and no line bits.
    encodeRecords(out, 1, 0, false);
    return out;
}

void ShapeBuilder::encodeRecords(QByteArray& out, int fillBits, int lineBits, bool shape4) const {
    BitWriter w;
    w.ub(static_cast<uint32_t>(fillBits), 4);
    w.ub(static_cast<uint32_t>(lineBits), 4);

    // The pen position is tracked here because edges are stored as deltas from it.
    int32_t x = 0, y = 0;
    // Consecutive style and move records merge into one style-change record.
    std::size_t i = 0;
    while (i < records_.size()) {
        const Record& r = records_[i];
        if (r.kind == Record::NewStyles) {
            // A style change with new styles only; the arrays start on a byte.
            const Group& group = groups_[static_cast<std::size_t>(r.fill0)];
            // This is a non-edge record with only the new-styles flag set. take() then pads it to
            // a byte and resets the writer, so the style arrays and later bits follow on.
            w.ub(0, 1);
            w.ub(1, 1);
            w.ub(0, 4);
            out.append(w.take());
            out.append(encodeStyles(group, shape4));
            // Fill and line indices after this point are sized for the new group and declared
            // right after its arrays.
            fillBits = BitWriter::bitsUnsigned(static_cast<uint32_t>(group.fills.size()));
            lineBits = BitWriter::bitsUnsigned(static_cast<uint32_t>(group.lines.size()));
            w.ub(static_cast<uint32_t>(fillBits), 4);
            w.ub(static_cast<uint32_t>(lineBits), 4);
            ++i;
            continue;
        }
        if (r.kind == Record::Style || r.kind == Record::Move) {
            int fill0 = -1, fill1 = -1, line = -1;
            bool move = false;
            int32_t mx = 0, my = 0;
            // Adjacent style and move records collapse into one record: later style values win,
            // and so does the last move.
            while (i < records_.size() && (records_[i].kind == Record::Style || records_[i].kind == Record::Move)) {
                const Record& s = records_[i];
                if (s.kind == Record::Move) {
                    move = true;
                    mx = s.x;
                    my = s.y;
                } else {
                    if (s.fill0 >= 0) fill0 = s.fill0;
                    if (s.fill1 >= 0) fill1 = s.fill1;
                    if (s.line >= 0) line = s.line;
                }
                ++i;
            }
            w.ub(0, 1);  // non-edge
            w.ub(0, 1);  // no new styles
            // An index is written only when its bit width is non-zero. With no lines declared, a
            // line change is dropped.
            w.ub(line >= 0 && lineBits > 0, 1);
            w.ub(fill1 >= 0 && fillBits > 0, 1);
            w.ub(fill0 >= 0 && fillBits > 0, 1);
            w.ub(move, 1);
            if (move) {
                // Move coordinates are absolute, unlike edge deltas.
                const int n = std::max(BitWriter::bitsSigned(mx), BitWriter::bitsSigned(my));
                w.ub(static_cast<uint32_t>(n), 5);
                w.sb(mx, n);
                w.sb(my, n);
                x = mx;
                y = my;
            }
            if (fill0 >= 0 && fillBits > 0) w.ub(static_cast<uint32_t>(fill0), fillBits);
            if (fill1 >= 0 && fillBits > 0) w.ub(static_cast<uint32_t>(fill1), fillBits);
            if (line >= 0 && lineBits > 0) w.ub(static_cast<uint32_t>(line), lineBits);
            continue;
        }
        if (r.kind == Record::Line) {
            const int32_t dx = r.x - x, dy = r.y - y;
            // The width field stores n - 2 in 4 bits, so n is at least 2. For example, dx = 100
            // twips and dy = 0 needs 8 bits, which is stored as 6. The general-line form is always
            // used, even for horizontal or vertical lines.
            const int n = std::max({BitWriter::bitsSigned(dx), BitWriter::bitsSigned(dy), 2});
            w.ub(1, 1);  // edge
            w.ub(1, 1);  // straight
            w.ub(static_cast<uint32_t>(n - 2), 4);
            w.ub(1, 1);  // general line
            w.sb(dx, n);
            w.sb(dy, n);
        } else {
            // The control point is relative to the pen, and the anchor is relative to the control
            // point.
            const int32_t cdx = r.cx - x, cdy = r.cy - y, adx = r.x - r.cx, ady = r.y - r.cy;
            const int n = std::max({BitWriter::bitsSigned(cdx), BitWriter::bitsSigned(cdy), BitWriter::bitsSigned(adx),
                                    BitWriter::bitsSigned(ady), 2});
            w.ub(1, 1);
            w.ub(0, 1);  // curved
            w.ub(static_cast<uint32_t>(n - 2), 4);
            w.sb(cdx, n);
            w.sb(cdy, n);
            w.sb(adx, n);
            w.sb(ady, n);
        }
        x = r.x;
        y = r.y;
        ++i;
    }
    // Six zero bits form a non-edge record with every flag clear, which ends the shape.
    w.ub(0, 6);  // end of shape
    out.append(w.take());
}

// ---- timelines -----------------------------------------------------------

QByteArray encodeFilters(const std::vector<Filter>& filters) {
    QByteArray out;
    // 16.16 values are written as 4 little-endian bytes, and 8.8 values as a 16-bit word.
    auto fixed16 = [&](double v) {
        const auto n = static_cast<int32_t>(std::lround(v * 65536));
        for (int i = 0; i < 4; ++i) u8(out, static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i)));
    };
    auto fixed8 = [&](double v) { u16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 256)))); };
    // The count takes one byte, so at most 255 filters are written.
    const size_t count = std::min<size_t>(filters.size(), 255);
    u8(out, static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const Filter& f = filters[i];
        // Passes are clamped to 0..31 before being packed into the flag byte.
        const int passes = std::clamp(f.passes, 0, 31);
        u8(out, static_cast<uint8_t>(f.kind));
        switch (f.kind) {
        case Filter::Kind::Blur:
            fixed16(f.blurX);
            fixed16(f.blurY);
            u8(out, static_cast<uint8_t>(passes << 3));
            break;
        case Filter::Kind::DropShadow:
        case Filter::Kind::Glow:
            rgba(out, f.color);
            fixed16(f.blurX);
            fixed16(f.blurY);
            if (f.kind == Filter::Kind::DropShadow) {
                // The angle is given in degrees and stored in radians.
                fixed16(f.angle * kPi / 180);
                fixed16(f.distance);
            }
            fixed8(std::clamp(f.strength, 0.0, 255.0));
            // inner, knockout, composite source (the object is drawn), passes
            u8(out, static_cast<uint8_t>((f.inner ? kFilterInner : 0) | (f.knockout ? kFilterKnockout : 0) |
                                         kFilterCompositeSource | passes));
            break;
        }
    }
    return out;
}

void Timeline::placeTag(uint16_t depth, bool move, const PlaceOptions& o) {
    QByteArray body;
    unsigned flags = 0;
    // Each present option sets its flag. The fields below must follow in this same order.
    if (!o.clipActions.empty()) flags |= kPlaceHasClipActions;
    if (o.clipDepth) flags |= kPlaceHasClipDepth;
    if (o.name) flags |= kPlaceHasName;
    if (o.colorTransform) flags |= kPlaceHasColorTransform;
    if (o.matrix) flags |= kPlaceHasMatrix;
    if (o.character) flags |= kPlaceHasCharacter;
    if (move) flags |= kPlaceMove;
    unsigned flags3 = 0;
    if (o.filters) flags3 |= kPlaceHasFilters;
    if (o.blendMode) flags3 |= kPlaceHasBlendMode;
    if (o.cacheAsBitmap) flags3 |= kPlaceHasCacheAsBitmap;
    u8(body, flags);
    // The second flag byte exists only in PlaceObject3, which is chosen at the end whenever any of
    // filters, blend mode or bitmap caching is set.
    if (flags3) u8(body, flags3);
    u16(body, depth);
    if (o.character) u16(body, *o.character);
    if (o.matrix) body.append(encodeMatrix(*o.matrix));
    if (o.colorTransform) body.append(encodeColorTransform(*o.colorTransform));
    if (o.name) str(body, *o.name);
    if (o.clipDepth) u16(body, *o.clipDepth);
    if (o.filters) body.append(encodeFilters(*o.filters));
    if (o.blendMode) u8(body, static_cast<uint8_t>(*o.blendMode));
    if (o.cacheAsBitmap) u8(body, *o.cacheAsBitmap ? 1 : 0);
    if (!o.clipActions.empty()) {
        // The header carries the union of all event masks. Each action is then written with its
        // own events and byte length, and a zero word ends the list.
        uint32_t all = 0;
        for (const ClipAction& a : o.clipActions) all |= a.events;
        u16(body, 0);  // reserved
        u32(body, all);
        for (const ClipAction& a : o.clipActions) {
            u32(body, a.events);
            u32(body, static_cast<uint32_t>(a.actions.size()));
            body.append(a.actions);
        }
        u32(body, 0);  // end of the clip actions
    }
    body_.append(tagRecord(flags3 ? kPlaceObject3 : kPlaceObject2, body));
}

Timeline& Timeline::place(uint16_t depth, uint16_t character, const PlaceOptions& options) {
    PlaceOptions o = options;
    // Giving a character makes this a new placement at the depth; move() instead sets the move
    // flag so the object already there is modified.
    o.character = character;
    placeTag(depth, false, o);
    return *this;
}

Timeline& Timeline::move(uint16_t depth, const PlaceOptions& options) {
    placeTag(depth, true, options);
    return *this;
}

Timeline& Timeline::remove(uint16_t depth) {
    QByteArray body;
    u16(body, depth);
    body_.append(tagRecord(kRemoveObject2, body));
    return *this;
}

Timeline& Timeline::doAction(const QByteArray& actions) {
    body_.append(tagRecord(kDoAction, actions));
    return *this;
}

Timeline& Timeline::label(const QString& name) {
    QByteArray body;
    str(body, name);
    body_.append(tagRecord(kFrameLabel, body));
    return *this;
}

Timeline& Timeline::showFrame() {
    body_.append(tagRecord(kShowFrame, {}));
    // frames_ feeds the frame count that spriteTag and finish write.
    ++frames_;
    return *this;
}

Timeline& Timeline::tag(const Tag& tag) {
    body_.append(tagRecord(tag.code, tag.body));
    // Raw ShowFrame tags count as frames too.
    if (tag.code == kShowFrame) ++frames_;
    return *this;
}

// End is appended to a copy, so body_ stays open and tags() can be called more than once.
QByteArray Timeline::tags() const { return body_ + tagRecord(kEnd, {}); }

// ---- movie ---------------------------------------------------------------

Movie::Movie(double width, double height, double frameRate, uint8_t version)
    : width_(width), height_(height), frameRate_(frameRate), version_(version) {}

void Movie::setBackground(Color c) { background_ = c; }

// Definitions keep their call order and are written before the root timeline in finish.
void Movie::definition(const Tag& tag) { definitions_.append(tagRecord(tag.code, tag.body)); }

Tag shapeTag(uint16_t id, const ShapeBuilder& shape) {
    int32_t b[4], e[4];
    const QByteArray shapeBytes = shape.encode(b, e);
    QByteArray body;
    u16(body, id);
    body.append(encodeRect(b[0], b[1], b[2], b[3]));
    // DefineShape4 adds the unpadded edge bounds and a flag byte after the padded shape bounds.
    const bool shape4 = shape.needsShape4();
    if (shape4) {
        body.append(encodeRect(e[0], e[1], e[2], e[3]));
        u8(body, 0);  // no stroke hints
    }
    body.append(shapeBytes);
    return {shape4 ? kDefineShape4 : kDefineShape3, body};
}

Tag jpegTag(uint16_t id, const QByteArray& jpegFile) {
    QByteArray body;
    u16(body, id);
    body.append(jpegFile);
    return {kDefineBitsJpeg2, body};
}

Tag jpegAlphaTag(uint16_t id, const QByteArray& jpegFile, const QByteArray& alpha) {
    QByteArray body;
    u16(body, id);
    // The JPEG length comes first so a reader can find where the zlib-compressed alpha data
    // begins.
    u32(body, static_cast<uint32_t>(jpegFile.size()));
    body.append(jpegFile);
    body.append(encodeZlib(alpha));
    return {kDefineBitsJpeg3, body};
}

Tag losslessTag(uint16_t id, const QImage& image) {
    // Pixels are taken as premultiplied ARGB and written alpha first. Width and height are 16-bit
    // fields.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray pixels;
    pixels.reserve(argb.width() * argb.height() * 4);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            u8(pixels, qAlpha(line[x]));
            u8(pixels, qRed(line[x]));
            u8(pixels, qGreen(line[x]));
            u8(pixels, qBlue(line[x]));
        }
    }
    QByteArray body;
    u16(body, id);
    u8(body, kLosslessRgb32);
    u16(body, static_cast<unsigned>(argb.width()));
    u16(body, static_cast<unsigned>(argb.height()));
    body.append(encodeZlib(pixels));
    return {kDefineBitsLossless2, body};
}

Tag deviceFontTag(uint16_t id, const QString& name, bool bold, bool italic) {
    QByteArray body;
    u16(body, id);
    // No layout, not ShiftJIS/small/ANSI, narrow offsets, wide codes (required
    // from SWF 6), italic, bold.
    u8(body, kFontWideCodes | (italic ? kFontItalic : 0) | (bold ? kFontBold : 0));
    u8(body, kLanguageSimplifiedChinese);
    const QByteArray utf8 = name.toUtf8();
    // The font name is preceded by a one-byte length.
    u8(body, static_cast<unsigned>(utf8.size()));
    body.append(utf8);
    u16(body, 0);  // no glyphs: the player's own font draws the text
    u16(body, 0);  // code table offset (the table is empty)
    return {kDefineFont2, body};
}

Tag editTextTag(uint16_t id, const EditTextOptions& o) {
    QByteArray body;
    u16(body, id);
    body.append(encodeRect(twips(o.x), twips(o.x + o.width), twips(o.y), twips(o.y + o.height)));
    const bool hasText = !o.initialText.isEmpty();
    // A font class is used only when there is no font id.
    const bool fontClass = !o.fontId && o.fontClass;
    // The layout block is written only when the alignment is not left or the leading is non-zero.
    const bool layout = o.align != EditTextOptions::Align::Left || o.leading != 0;
    // The text colour flag is always set, so an RGBA colour always follows the font fields.
    u8(body, (hasText ? kEditHasText : 0) | (o.wordWrap ? kEditWordWrap : 0) | (o.multiline ? kEditMultiline : 0) |
                 (o.readOnly ? kEditReadOnly : 0) | kEditHasTextColor | (o.fontId ? kEditHasFont : 0));
    u8(body, (fontClass ? kEditHasFontClass : 0) | (layout ? kEditHasLayout : 0) | (o.selectable ? 0 : kEditNoSelect) |
                 (o.border ? kEditBorder : 0) | (o.html ? kEditHtml : 0) | (o.useOutlines ? kEditUseOutlines : 0));
    if (o.fontId) {
        u16(body, o.fontId);
        u16(body, static_cast<unsigned>(twips(o.fontSize)));
    } else if (fontClass) {
        str(body, *o.fontClass);
        u16(body, static_cast<unsigned>(twips(o.fontSize)));
    }
    rgba(body, o.color);
    if (layout) {
        u8(body, static_cast<unsigned>(o.align));
        u16(body, 0);  // left margin
        u16(body, 0);  // right margin
        u16(body, 0);  // indent
        u16(body, static_cast<unsigned>(twips(o.leading)));
    }
    // The variable name is always written, even when empty.
    str(body, o.variable);
    if (hasText) str(body, o.initialText);
    return {kDefineEditText, body};
}

Tag spriteTag(uint16_t id, const Timeline& timeline) {
    QByteArray body;
    u16(body, id);
    // A sprite body is its frame count followed by its own tags, ending with End.
    u16(body, static_cast<unsigned>(timeline.frameCount()));
    body.append(timeline.tags());
    return {kDefineSprite, body};
}

uint16_t Movie::defineShape(const ShapeBuilder& shape) {
    // Each define call takes a new id from nextId, appends the tag, and returns the id for use
    // with place().
    const uint16_t id = nextId();
    definition(shapeTag(id, shape));
    return id;
}

uint16_t Movie::defineJpeg(const QByteArray& jpegFile) {
    const uint16_t id = nextId();
    definition(jpegTag(id, jpegFile));
    return id;
}

uint16_t Movie::defineLossless(const QImage& image) {
    const uint16_t id = nextId();
    definition(losslessTag(id, image));
    return id;
}

uint16_t Movie::defineDeviceFont(const QString& name, bool bold, bool italic) {
    const uint16_t id = nextId();
    definition(deviceFontTag(id, name, bold, italic));
    return id;
}

uint16_t Movie::defineEditText(const EditTextOptions& options) {
    const uint16_t id = nextId();
    definition(editTextTag(id, options));
    return id;
}

uint16_t Movie::defineSprite(const Timeline& timeline) {
    const uint16_t id = nextId();
    definition(spriteTag(id, timeline));
    return id;
}

uint16_t Movie::defineEmptySprite() {
    Timeline empty;
    // One ShowFrame gives the sprite a frame count of 1.
    empty.showFrame();
    return defineSprite(empty);
}

QByteArray Movie::finish(bool compressed) const {
    QByteArray body;
    // The stage rectangle is in twips: 550 pixels becomes 11000.
    body.append(encodeRect(0, twips(width_), 0, twips(height_)));
    // The frame rate is 8.8 fixed point: 24 fps becomes 6144.
    u16(body, static_cast<unsigned>(std::lround(frameRate_ * 256.0)));
    u16(body, static_cast<unsigned>(root_.frameCount()));
    QByteArray attributes;
    u32(attributes, fileAttributes_);
    body.append(tagRecord(kFileAttributes, attributes));
    if (background_) {
        QByteArray rgb;
        // The background is RGB only; the alpha channel is not written.
        u8(rgb, background_->r);
        u8(rgb, background_->g);
        u8(rgb, background_->b);
        body.append(tagRecord(kSetBackgroundColor, rgb));
    }
    body.append(definitions_);
    body.append(root_.tags());

    QByteArray file(compressed ? "CWS" : "FWS");
    u8(file, version_);
    // The length counts the 8 header bytes plus the uncompressed body, even when the body is
    // compressed.
    u32(file, static_cast<uint32_t>(8 + body.size()));
    // Only the body is compressed; the signature, version and length stay plain.
    file.append(compressed ? encodeZlib(body) : body);
    return file;
}

}  // namespace swfw
