// The renderer on tag bodies built here: shapes with their fill assembly,
// gradients, bitmap fills and bitmap tags, colour transforms, masks, ShowAll
// scaling, text fields, and malformed bodies.

#include "pm/jpegcodec.h"
#include "swf/character.h"
#include "swf/codes.h"
#include "swf/render.h"
#include "swfwriter/bitwriter.h"
#include "swfwriter/swfwriter.h"

#include "../../platform/flash/src/render/effects.h"
#include "../../platform/flash/src/render/htmltext.h"
#include "../../platform/flash/src/render/raster.h"
#include "../../platform/flash/src/render/shapepictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using swfw::encodeMatrix;
using swfw::encodeRect;
using swfw::encodeString;
using swfw::encodeU16;
using swfw::encodeU32;
using swfw::encodeZlib;
namespace code = swf::code;

namespace {

// ---- building shapes --------------------------------------------------------

// A shape drawn as its records go: moves to points and edges relative to the
// pen, in twips; style indices as the records give them (-1: unchanged).
// Its bounds are (0, 0) to (w, h) twips unless given.
class Shape {
public:
    Shape(int w, int h) { builder_.setBounds(0, 0, w / 20.0, h / 20.0); }
    Shape(int xMin, int xMax, int yMin, int yMax) {
        builder_.setBounds(xMin / 20.0, yMin / 20.0, xMax / 20.0, yMax / 20.0);
    }

    Shape& fill(const swfw::FillStyle& f) {
        builder_.addFill(f);
        return *this;
    }
    Shape& line(int width, QColor c) {
        builder_.addLine(lineStyle(width, c));
        return *this;
    }
    Shape& line(const swfw::LineStyle& l) {
        builder_.addLine(l);
        return *this;
    }
    Shape& style(int fill0, int fill1, int line) {
        if (fill0 >= 0 || fill1 >= 0) builder_.setFill(std::max(fill1, 0), std::max(fill0, 0));
        if (line >= 0) builder_.setLine(line);
        return *this;
    }
    Shape& move(int x, int y, int fill0 = -1, int fill1 = -1, int line = -1) {
        style(fill0, fill1, line);
        x_ = x, y_ = y;
        builder_.moveTo(x_ / 20.0, y_ / 20.0);
        return *this;
    }
    Shape& edge(int dx, int dy) {
        x_ += dx, y_ += dy;
        builder_.lineTo(x_ / 20.0, y_ / 20.0);
        return *this;
    }
    Shape& curve(int cdx, int cdy, int adx, int ady) {
        const int cx = x_ + cdx, cy = y_ + cdy;
        x_ = cx + adx, y_ = cy + ady;
        builder_.curveTo(cx / 20.0, cy / 20.0, x_ / 20.0, y_ / 20.0);
        return *this;
    }
    // A rectangle (x, y, w, h twips) filled with style 1 on its inside.
    Shape& rectangle(int x, int y, int w, int h) {
        return move(x, y, 0, 1, 0).edge(w, 0).edge(0, h).edge(-w, 0).edge(0, -h);
    }
    // New style arrays: the styles added after this are numbered from 1.
    Shape& newStyles() {
        builder_.newStyles();
        return *this;
    }

    static swfw::LineStyle lineStyle(int width, QColor c) {
        swfw::LineStyle l;
        l.width = width / 20.0;
        l.color = color(c);
        return l;
    }
    static swfw::Color color(QColor c) {
        return {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), uint8_t(c.alpha())};
    }

    swfw::ShapeBuilder& builder() { return builder_; }
    swfw::Tag tag(int id) const { return swfw::shapeTag(static_cast<uint16_t>(id), builder_); }

private:
    swfw::ShapeBuilder builder_;
    int x_ = 0, y_ = 0;
};

swfw::FillStyle solidFill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return swfw::FillStyle::solid({r, g, b, a});
}

// A gradient over the gradient square mapped by `m` (tx, ty in twips).
swfw::FillStyle gradientFill(swfw::FillStyle::Kind kind, swfw::Matrix m, std::vector<std::pair<int, QColor>> stops) {
    swfw::FillStyle f;
    f.kind = kind;
    m.tx /= 20, m.ty /= 20;
    f.matrix = m;
    for (const auto& [ratio, c] : stops) f.stops.push_back({uint8_t(ratio), Shape::color(c)});
    return f;
}

// A bitmap drawn one bitmap pixel to a pixel, not smoothed.
swfw::FillStyle bitmapFill(int bitmapId, bool clipped) {
    swfw::FillStyle f = swfw::FillStyle::bitmap(static_cast<uint16_t>(bitmapId), swfw::Matrix{}, clipped);
    f.smoothed = false;
    return f;
}

swfw::Tag filledRect(int id, int w, int h, const swfw::FillStyle& fill) {
    return Shape(w, h).fill(fill).rectangle(0, 0, w, h).tag(id);
}

// A lossless bitmap (DefineBitsLossless2) from premultiplied ARGB values.
swfw::Tag lossless(int id, int w, int h, const std::vector<QRgb>& pixels) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < w * h; ++i) image.setPixel(i % w, i / w, pixels[static_cast<std::size_t>(i)]);
    return swfw::losslessTag(static_cast<uint16_t>(id), image);
}

// ---- parsing and drawing --------------------------------------------------

struct Movie {
    swf::Dictionary dictionary;

    void add(const swfw::Tag& tag) {
        const pm::Status st = swf::parseDrawableDefinition(tag.code, swf::Reader(tag.body), dictionary);
        ASSERT_TRUE(st.ok()) << st.error().toStdString();
    }
    swf::RenderNode node(int id, int depth = 1) const {
        swf::RenderNode n;
        n.character = dictionary.find(static_cast<uint16_t>(id));
        EXPECT_NE(n.character, nullptr) << "character " << id;
        n.depth = depth;
        return n;
    }
};

swf::Matrix translate(double x, double y) { return {1, 0, 0, 1, x, y}; }

QImage render(const swf::RenderNode& root, int widthPx, int heightPx, swf::Quality quality = swf::Quality::Low,
              QSize target = QSize(), swf::Rgba background = {255, 255, 255, 255}) {
    if (!target.isValid()) target = QSize(widthPx, heightPx);
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    swf::Stage stage;
    stage.frame = {0, widthPx * 20.0, 0, heightPx * 20.0};
    stage.background = background;
    swf::renderStage(painter, image.rect(), stage, root, quality);
    painter.end();
    return image;
}

swf::RenderNode sprite(std::vector<swf::RenderNode> children) {
    swf::RenderNode root;
    root.children = std::move(children);
    return root;
}

::testing::AssertionResult near(QRgb actual, QRgb expected, int tolerance = 0) {
    const int d = std::max({std::abs(qRed(actual) - qRed(expected)), std::abs(qGreen(actual) - qGreen(expected)),
                            std::abs(qBlue(actual) - qBlue(expected)), std::abs(qAlpha(actual) - qAlpha(expected))});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << QColor::fromRgba(actual).name(QColor::HexArgb).toStdString() << " vs "
                                         << QColor::fromRgba(expected).name(QColor::HexArgb).toStdString();
}

const QRgb kWhite = qRgb(255, 255, 255), kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0);

}  // namespace

// Two squares sharing an edge whose sides carry different styles, written
// the way authoring tools do: the right square's edges with the style on the
// left (fill0), so they must be reversed and chained to close the contour.
TEST(RenderShape, AssemblesFillsFromBothSidesOfEdges) {
    Shape r(800, 800);
    r.fill(solidFill(255, 0, 0)).fill(solidFill(0, 0, 255)).fill(solidFill(0, 255, 0));
    r.move(0, 0, 0, 1, 0).edge(400, 0);  // top of red
    r.style(2, 1, 0).edge(0, 400);       // shared edge: blue on one side, red on the other
    r.style(0, 1, 0).edge(-400, 0).edge(0, -400);
    // Blue, counter-clockwise with the style on the left (fill0) only.
    r.move(400, 400, 2, 0, 0).edge(400, 0).edge(0, -400).edge(-400, 0);
    // Green, one edge at a time in scrambled order, with the style on
    // whichever side the edge's direction gives: top, bottom, left, right.
    r.move(0, 400, 0, 3, 0).edge(400, 0);
    r.move(0, 800, 3, 0, 0).edge(400, 0);
    r.move(0, 400, 3, 0, 0).edge(0, 400);
    r.move(400, 400, 0, 3, 0).edge(0, 400);
    Movie m;
    m.add(r.tag(1));
    const QImage image = render(sprite({m.node(1)}), 40, 40);
    EXPECT_TRUE(near(image.pixel(5, 5), kRed));
    EXPECT_TRUE(near(image.pixel(19, 19), kRed));
    EXPECT_TRUE(near(image.pixel(20, 0), kBlue));
    EXPECT_TRUE(near(image.pixel(35, 15), kBlue));
    for (QPoint p : {QPoint(1, 21), QPoint(18, 22), QPoint(2, 38), QPoint(18, 38)})
        EXPECT_TRUE(near(image.pixel(p), kGreen)) << p.x() << "," << p.y();
    EXPECT_TRUE(near(image.pixel(25, 25), kWhite));  // nothing there
}

// An anti-aliased shape drawn again takes its last picture when nothing that
// shapes it changed; a new colour transform, a sub-pixel move or a new scale
// draw it afresh, exactly as a shape never drawn before.
TEST(RenderShape, RedrawnShapesMatchAFreshDrawing) {
    Shape r(800, 600);
    r.fill(solidFill(200, 40, 10)).line(40, QColor(0, 0, 255));
    r.move(0, 0, 0, 1, 0).curve(400, 0, 400, 300).edge(-200, 300).edge(-200, -600);
    const swfw::Tag shape = r.tag(1);
    Movie drawnBefore;
    drawnBefore.add(shape);
    struct Placement {
        swf::Matrix matrix;
        swf::ColorTransform cx;
    };
    const Placement placements[] = {
        {translate(100, 100), {}},
        {translate(100, 100), {}},
        {translate(100, 100), {1, 1, 1, 0.5, 0, 0, 0, 0}},
        {translate(107, 100), {1, 1, 1, 0.5, 0, 0, 0, 0}},
        {{1.5, 0, 0, 1.5, 107, 100}, {1, 1, 1, 0.5, 0, 0, 0, 0}},
        {translate(100, 100), {}},
    };
    for (const Placement& placement : placements) {
        swf::RenderNode placed = drawnBefore.node(1);
        placed.matrix = placement.matrix;
        placed.colorTransform = placement.cx;
        const QImage again = render(sprite({placed}), 60, 50, swf::Quality::High);
        Movie fresh;
        fresh.add(shape);
        swf::RenderNode first = fresh.node(1);
        first.matrix = placement.matrix;
        first.colorTransform = placement.cx;
        EXPECT_EQ(again, render(sprite({first}), 60, 50, swf::Quality::High))
            << "at " << placement.matrix.tx << " alpha " << placement.cx.aMult;
    }
}

// The 4 x 4 average of anti-aliased shapes: every channel the sum of its 16
// samples over 16, rounded down, also where all of them are 255.
TEST(RenderShape, DownsamplingAveragesEachBlockChannelByChannel) {
    QImage big(24, 8, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(7);
    for (int y = 0; y < big.height(); ++y) {
        for (int x = 0; x < big.width(); ++x) {
            const int a = x < 4 ? 255 : static_cast<int>(random() % 256);
            const auto channel = [&] { return a == 0 ? 0 : static_cast<int>(random() % (a + 1)); };
            big.setPixel(x, y, x < 4 ? 0xFFFFFFFFu : qRgba(channel(), channel(), channel(), a));
        }
    }
    const QImage small = swf::render::downsample4(big, QSize(6, 2));
    ASSERT_EQ(small.size(), QSize(6, 2));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x) {
            int sum[4] = {};
            for (int k = 0; k < 16; ++k) {
                const QRgb v = big.pixel(4 * x + k % 4, 4 * y + k / 4);
                sum[0] += qRed(v), sum[1] += qGreen(v), sum[2] += qBlue(v), sum[3] += qAlpha(v);
            }
            EXPECT_EQ(small.pixel(x, y), qRgba(sum[0] / 16, sum[1] / 16, sum[2] / 16, sum[3] / 16)) << x << "," << y;
        }
    }
}

TEST(RenderShape, HolesCurvesAndLines) {
    Shape r(1200, 800);
    r.fill(solidFill(0, 255, 0)).line(40, QColor(0, 0, 255));
    r.rectangle(0, 0, 600, 600);
    r.rectangle(200, 200, 200, 200);
    r.move(800, 0, 0, 1, 0).curve(400, 300, -400, 300).edge(0, -600);  // bulges right to x = 1000
    r.move(0, 700, 0, 0, 1).edge(1000, 0);                             // a 2 px line at y = 35 px
    Movie m;
    m.add(r.tag(1));
    const QImage image = render(sprite({m.node(1)}), 60, 40);
    EXPECT_TRUE(near(image.pixel(5, 5), kGreen));
    EXPECT_TRUE(near(image.pixel(15, 15), kWhite)) << "hole";
    EXPECT_TRUE(near(image.pixel(47, 15), kGreen)) << "inside the bulge";
    EXPECT_TRUE(near(image.pixel(47, 2), kWhite)) << "outside the bulge near its end";
    EXPECT_TRUE(near(image.pixel(25, 35), kBlue)) << "line";
    EXPECT_TRUE(near(image.pixel(25, 38), kWhite));
}

// A DefineShape4 with one black line style (round caps) whose scale flags
// and join (with its limit for a miter) are given, bounds (-200, -200) to
// (200, 400) twips.
Shape shape4Line(int width, bool noHScale, bool noVScale, swfw::LineStyle::Join join = swfw::LineStyle::Join::Round,
                 double miterLimit = 3) {
    swfw::LineStyle line = Shape::lineStyle(width, Qt::black);
    line.noHScale = noHScale, line.noVScale = noVScale;
    line.join = join, line.miterLimit = miterLimit;
    Shape shape(-200, 200, -200, 400);
    shape.builder().setShape4(true);
    shape.line(line);
    return shape;
}

// A vertical 1 px stroke, 10 px long in the shape, placed 4x wide and 2x high.
// Strokes are drawn with one width after the matrix, so the round caps stay
// round; the scale flags pick which axis of the matrix widens the stroke.
TEST(RenderShape, StrokesUnderUnevenScaleKeepRoundCaps) {
    struct Case {
        bool noHScale, noVScale;
        double halfWidth;  // device pixels
    };
    const Case cases[] = {
        {false, true, 2},   // horizontal scaling only: the x axis, 4 px
        {true, false, 1},   // vertical scaling only: the y axis, 2 px
        {true, true, 0.5},  // no scaling: 1 px
        {false, false, 1},  // normal: the y axis, as the reference player draws it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "noHScale " << c.noHScale << " noVScale " << c.noVScale);
        Shape r = shape4Line(20, c.noHScale, c.noVScale);
        r.move(0, 0, -1, -1, 1).edge(0, 200);
        Movie m;
        m.add(r.tag(1));
        swf::RenderNode node = m.node(1);
        node.matrix = {4, 0, 0, 2, 400, 400};  // the line from (20, 20) to (20, 40) px
        const QImage image = render(sprite({node}), 40, 60);
        auto inked = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
        // Across the middle of the line: exactly the stroke's width.
        int across = 0;
        for (int x = 10; x < 30; ++x) across += inked(x, 30);
        EXPECT_EQ(across, static_cast<int>(2 * c.halfWidth));
        // The cap reaches the stroke's half width past each end, not the
        // matrix's y scale of it.
        const int reach = static_cast<int>(c.halfWidth - 0.5);
        EXPECT_TRUE(inked(19, 20 - reach - 1) || c.halfWidth < 1) << "cap above the start";
        EXPECT_FALSE(inked(19, 20 - reach - 2)) << "nothing beyond the cap";
        EXPECT_TRUE(inked(19, 40 + reach) || c.halfWidth < 1) << "cap below the end";
    }
}

// Joins at low quality, as the reference player's pictures show them: a
// miter longer than limit x width is cut square to the joint's bisector at
// limit x half width / 2 from the joint (1.25 px for a 5 px line with limit 1),
// a shorter one is whole; a round join is a polygon with corners every
// 15 degrees for a 10 px radius, short of the circle by the diagonal.
TEST(RenderShape, LowQualityJoinsAreCutAndStepped) {
    auto inked = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    {
        // From (30, 10) down to the joint at (10, 30) and on to (50, 30): a
        // 45-degree corner, 5 px wide, miter limit 1.
        Shape r = shape4Line(100, false, false, swfw::LineStyle::Join::Miter, 1);
        r.move(600, 200, -1, -1, 1).edge(-400, 400).edge(800, 0);
        Movie m;
        m.add(r.tag(1));
        const QImage image = render(sprite({m.node(1)}), 60, 40);
        EXPECT_TRUE(inked(image, 8, 28));
        EXPECT_TRUE(inked(image, 8, 29)) << "beyond the bevel";
        EXPECT_FALSE(inked(image, 7, 29)) << "beyond the cut";
        EXPECT_TRUE(inked(image, 9, 30));
        EXPECT_FALSE(inked(image, 8, 30)) << "beyond the cut";
        EXPECT_FALSE(inked(image, 6, 31)) << "the whole miter would reach here";
    }
    {
        // A 90-degree corner at (20, 30), 5 px wide, limit 1: the miter's tip
        // lies within the limit, so it is whole.
        Shape r = shape4Line(100, false, false, swfw::LineStyle::Join::Miter, 1);
        r.move(200, 800, -1, -1, 1).edge(200, -200).edge(200, 200);
        Movie m;
        m.add(r.tag(1));
        const QImage image = render(sprite({m.node(1)}), 60, 60);
        EXPECT_TRUE(inked(image, 19, 27)) << "the tip, past a bevel";
        EXPECT_TRUE(inked(image, 20, 27));
        EXPECT_FALSE(inked(image, 19, 26));
    }
    {
        // A 20 px line down to (20, 29.95) and on to the right, with a round
        // join: the pixel centred 9.96 px out by the diagonal (inside the
        // circle, outside its polygon) stays out, one 9.33 px out is in.
        Shape r = shape4Line(400, false, false);
        r.move(400, 200, -1, -1, 1).edge(0, 399).edge(400, 0);
        Movie m;
        m.add(r.tag(1));
        const QImage image = render(sprite({m.node(1)}), 60, 60);
        EXPECT_FALSE(inked(image, 12, 36));
        EXPECT_TRUE(inked(image, 12, 35));
    }
}

TEST(RenderShape, NewStylesStartALayerDrawnOnTop) {
    // DefineShape2+ records may bring fresh style arrays; the new group is
    // drawn after (over) the first, and its index 1 is its own first style.
    Shape r(600, 400);
    r.fill(solidFill(255, 0, 0)).rectangle(0, 0, 400, 400);
    r.newStyles().fill(solidFill(0, 0, 255)).rectangle(200, 0, 400, 400);
    Movie m;
    m.add(r.tag(1));
    const QImage image = render(sprite({m.node(1)}), 30, 20);
    EXPECT_TRUE(near(image.pixel(5, 10), kRed));
    EXPECT_TRUE(near(image.pixel(15, 10), kBlue)) << "the second group covers the overlap";
    EXPECT_TRUE(near(image.pixel(25, 10), kBlue));
}

TEST(RenderShape, LinearAndRadialGradients) {
    Movie m;
    // A 256 px wide linear gradient, red to blue: the gradient square
    // (32768 twips) scaled to 5120 twips, centred on the rectangle.
    m.add(filledRect(1, 5120, 200,
                     gradientFill(swfw::FillStyle::Kind::LinearGradient, {5120 / 32768.0, 0, 0, 1, 2560, 100},
                                  {{0, QColor(255, 0, 0)}, {255, QColor(0, 0, 255)}})));
    m.add(filledRect(
        2, 2000, 2000,
        gradientFill(swfw::FillStyle::Kind::RadialGradient, {2000 / 32768.0, 0, 0, 2000 / 32768.0, 1000, 1000},
                     {{0, QColor(0, 255, 0)}, {255, QColor(0, 0, 0)}})));
    swf::RenderNode radial = m.node(2, 2);
    radial.matrix = translate(0, 400);
    const QImage image = render(sprite({m.node(1), radial}), 256, 120);
    EXPECT_TRUE(near(image.pixel(0, 5), kRed, 2));
    EXPECT_TRUE(near(image.pixel(255, 5), kBlue, 2));
    EXPECT_TRUE(near(image.pixel(128, 5), qRgb(127, 0, 128), 2));
    // The pixel centre lies 0.7 px from the gradient centre: entry 3 or 4 of 255.
    EXPECT_TRUE(near(image.pixel(50, 70), kGreen, 4)) << "radial centre";
    EXPECT_TRUE(near(image.pixel(1, 21), qRgb(0, 0, 0), 3)) << "radial corner is past the last stop";
    EXPECT_TRUE(near(image.pixel(50 + 25, 70), qRgb(0, 128, 0), 4)) << "half way out";

    // A colour transform changes the stops themselves.
    swf::RenderNode tinted = m.node(1);
    tinted.colorTransform.rMult = 0;
    tinted.colorTransform.gAdd = 255;
    const QImage image2 = render(sprite({tinted}), 256, 10);
    EXPECT_TRUE(near(image2.pixel(0, 5), kGreen, 2));
    EXPECT_TRUE(near(image2.pixel(255, 5), qRgb(0, 255, 255), 2));
}

TEST(RenderBitmap, RepeatingAndClippedFills) {
    Movie m;
    m.add(
        lossless(1, 2, 2, {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 255), qRgba(0, 0, 255, 255), qRgba(0, 0, 0, 255)}));
    // The bitmap matrix maps bitmap pixels to twips: 20 twips a pixel.
    m.add(filledRect(2, 160, 80, bitmapFill(1, false)));  // repeating, not smoothed
    m.add(filledRect(3, 160, 80, bitmapFill(1, true)));   // clipped
    swf::RenderNode clipped = m.node(3, 2);
    clipped.matrix = translate(0, 200);
    const QImage image = render(sprite({m.node(2), clipped}), 10, 15);
    EXPECT_TRUE(near(image.pixel(0, 0), kRed));
    EXPECT_TRUE(near(image.pixel(1, 0), kGreen));
    EXPECT_TRUE(near(image.pixel(0, 1), kBlue));
    EXPECT_TRUE(near(image.pixel(2, 0), kRed)) << "repeats";
    EXPECT_TRUE(near(image.pixel(7, 3), qRgb(0, 0, 0)));
    EXPECT_TRUE(near(image.pixel(0, 11), kBlue));
    EXPECT_FALSE(near(image.pixel(2, 10), kRed)) << "a clipped fill does not repeat";
}

TEST(RenderBitmap, JpegAndLosslessTags) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 40));
    const QByteArray jpeg = pm::encodeJpeg(picture).value();

    Movie m;
    // DefineBitsJPEG2 with the erroneous header some encoders write first.
    m.add(swfw::jpegTag(1, QByteArray("\xFF\xD9\xFF\xD8", 4) + jpeg));
    // DefineBits with JPEGTables (here tables without content of their own).
    m.add({code::kJpegTables, QByteArray("\xFF\xD8\xFF\xD9", 4)});
    m.add({code::kDefineBits, encodeU16(2) + jpeg});
    // DefineBitsJPEG3: JPEG plus a zlib alpha plane at half opacity.
    m.add(swfw::jpegAlphaTag(3, jpeg, QByteArray(64, char(128))));
    // DefineBitsLossless format 3: a 3-pixel wide colour-mapped picture, rows
    // padded to 4 bytes.
    const QByteArray table = QByteArray(
        "\x00\x00\xFF"
        "\x00\xFF\x00",
        6);
    const QByteArray rows = QByteArray(
        "\x00\x01\x00\x00"
        "\x01\x01\x00\x00",
        8);
    m.add({code::kDefineBitsLossless, encodeU16(4) + QByteArray(1, code::kLosslessColorMapped) + encodeU16(3) +
                                          encodeU16(2) + QByteArray(1, 1) + encodeZlib(table + rows)});
    // DefineBitsLossless2 format 5: premultiplied ARGB.
    m.add(lossless(5, 1, 1, {qRgba(0, 64, 0, 128)}));
    // DefineBitsLossless format 4: 15-bit colour, rows padded to 4 bytes.
    m.add({code::kDefineBitsLossless, encodeU16(6) + QByteArray(1, code::kLosslessRgb15) + encodeU16(1) + encodeU16(1) +
                                          encodeZlib(QByteArray("\x7C\x00\x00\x00", 4))});

    auto image = [&](int id) {
        const auto* c = m.dictionary.find(static_cast<uint16_t>(id));
        EXPECT_NE(c, nullptr);
        EXPECT_EQ(c->kind(), swf::CharacterKind::Bitmap);
        // Bitmaps are drawn through a shape filling their bounds.
        swf::RenderNode n;
        n.character = c;
        return render(sprite({n}), static_cast<int>(c->bounds().xMax / 20), static_cast<int>(c->bounds().yMax / 20),
                      swf::Quality::Low, QSize(), {0, 0, 0, 255});
    };
    EXPECT_TRUE(near(image(1).pixel(4, 4), qRgb(200, 40, 40), 6));
    EXPECT_TRUE(near(image(2).pixel(4, 4), qRgb(200, 40, 40), 6));
    EXPECT_TRUE(near(image(3).pixel(4, 4), qRgb(100, 20, 20), 6)) << "half alpha over black";
    const QImage mapped = image(4);
    EXPECT_EQ(mapped.size(), QSize(3, 2));
    EXPECT_TRUE(near(mapped.pixel(0, 0), kBlue));
    EXPECT_TRUE(near(mapped.pixel(1, 0), kGreen));
    EXPECT_TRUE(near(mapped.pixel(0, 1), kGreen)) << "second row starts after the padding";
    EXPECT_TRUE(near(image(5).pixel(0, 0), qRgb(0, 64, 0), 1)) << "premultiplied colour over black";
    EXPECT_TRUE(near(image(6).pixel(0, 0), kRed));
}

TEST(RenderBitmap, ColourTransformAppliesToEveryPixel) {
    Movie m;
    m.add(lossless(1, 2, 1, {qRgba(255, 0, 0, 255), qRgba(0, 0, 0, 255)}));
    m.add(filledRect(2, 40, 20, bitmapFill(1, false)));
    for (bool direct : {false, true}) {
        swf::RenderNode n = direct ? m.node(1) : m.node(2);
        n.colorTransform.rMult = 0.5;
        n.colorTransform.bAdd = 255;
        QImage image = render(sprite({n}), 2, 1);
        EXPECT_TRUE(near(image.pixel(0, 0), qRgb(127, 0, 255), 1)) << "direct " << direct;
        EXPECT_TRUE(near(image.pixel(1, 0), qRgb(0, 0, 255), 1));
        // Alpha alone: the bitmap is blended over the white background.
        n.colorTransform = {};
        n.colorTransform.aMult = 0.5;
        image = render(sprite({n}), 2, 1);
        EXPECT_TRUE(near(image.pixel(0, 0), qRgb(255, 127, 127), 1));
        EXPECT_TRUE(near(image.pixel(1, 0), qRgb(127, 127, 127), 1));
    }
}

// Everything placed above a picture is drawn above it, at high quality too,
// whether the picture is a bitmap character, a clipped bitmap fill or sits
// under a mask: drawing a picture leaves no state behind that hides the
// shapes and masked clips after it.
TEST(RenderOrder, ShapesAbovePicturesStayVisible) {
    Movie m;
    m.add(lossless(1, 2, 2, std::vector<QRgb>(4, qRgba(0, 0, 255, 255))));
    m.add(filledRect(2, 40, 40, bitmapFill(1, true)));     // clipped, 2 x 2 px
    m.add(filledRect(3, 200, 200, solidFill(255, 0, 0)));  // 10 x 10 px
    m.add(filledRect(4, 800, 800, solidFill(0, 255, 0)));  // the whole stage
    swf::RenderNode bitmap = m.node(1, 1);
    bitmap.matrix = {20, 0, 0, 20, 0, 0};  // scaled up to cover the 40 x 40 stage
    swf::RenderNode fill = m.node(2, 1);
    fill.matrix = {20, 0, 0, 20, 0, 0};
    swf::RenderNode star = m.node(3, 3);
    star.matrix = translate(300, 300);
    swf::RenderNode mask = m.node(4, 4);
    mask.clipDepth = 5;
    swf::RenderNode masked = m.node(3, 5);
    masked.matrix = translate(500, 100);
    for (const swf::RenderNode& picture : {bitmap, fill}) {
        swf::RenderNode holder = sprite({picture});
        holder.depth = 2;
        const QImage image = render(sprite({holder, star, mask, masked}), 40, 40, swf::Quality::High);
        EXPECT_TRUE(near(image.pixel(5, 5), kBlue, 2)) << "the picture";
        EXPECT_TRUE(near(image.pixel(20, 20), kRed, 2)) << "a shape above the picture";
        EXPECT_TRUE(near(image.pixel(30, 10), kRed, 2)) << "a masked shape above the picture";
    }
    // A scaled picture under a triangular mask keeps to the triangle.
    Shape triangle(400, 400);
    triangle.fill(solidFill(0, 0, 0)).move(0, 0, 0, 1, 0).edge(400, 0).edge(-400, 400).edge(0, -400);
    m.add(triangle.tag(5));
    swf::RenderNode window = m.node(5, 1);
    window.matrix = translate(100, 100);  // (5, 5) to (25, 25), the upper left half
    window.clipDepth = 2;
    swf::RenderNode maskedPicture = sprite({bitmap});
    maskedPicture.depth = 2;
    const QImage image = render(sprite({window, maskedPicture}), 40, 40, swf::Quality::High);
    EXPECT_TRUE(near(image.pixel(8, 8), kBlue, 2)) << "inside the mask";
    EXPECT_TRUE(near(image.pixel(21, 21), kWhite, 2)) << "in the mask's box, outside the triangle";
    EXPECT_TRUE(near(image.pixel(30, 30), kWhite, 2)) << "outside the mask";
}

TEST(RenderMask, ClipDepthMasksLaterSiblingsUpToTheDepth) {
    Movie m;
    m.add(filledRect(1, 200, 200, solidFill(255, 0, 0)));  // 10 x 10 px
    m.add(filledRect(2, 400, 400, solidFill(0, 0, 255)));  // 20 x 20 px
    swf::RenderNode mask = m.node(1, 1);
    mask.clipDepth = 3;
    swf::RenderNode masked = m.node(2, 2);
    swf::RenderNode above = m.node(1, 4);
    above.matrix = translate(200, 200);
    QImage image = render(sprite({mask, masked, above}), 20, 20);
    EXPECT_TRUE(near(image.pixel(5, 5), kBlue)) << "inside the mask";
    EXPECT_TRUE(near(image.pixel(15, 5), kWhite)) << "masked away; the mask itself is not drawn";
    EXPECT_TRUE(near(image.pixel(15, 15), kRed)) << "depth 4 is above the mask's range";

    // Nested masks intersect: a second mask (shifted right by 5 px) inside
    // the first's range leaves their overlap only.
    swf::RenderNode inner = m.node(1, 2);
    inner.clipDepth = 3;
    inner.matrix = translate(100, 0);
    swf::RenderNode content = m.node(2, 3);
    image = render(sprite({mask, inner, content}), 20, 20);
    EXPECT_TRUE(near(image.pixel(2, 5), kWhite));
    EXPECT_TRUE(near(image.pixel(7, 5), kBlue));
    EXPECT_TRUE(near(image.pixel(12, 5), kWhite));

    // A sprite as the mask: its children's shapes make the area.
    swf::RenderNode spriteMask = sprite({m.node(1)});
    spriteMask.depth = 1;
    spriteMask.clipDepth = 2;
    spriteMask.matrix = translate(200, 200);
    image = render(sprite({spriteMask, masked}), 20, 20);
    EXPECT_TRUE(near(image.pixel(5, 5), kWhite));
    EXPECT_TRUE(near(image.pixel(15, 15), kBlue));
}

// Blend modes against a known background, one row per mode: a half-red
// square (255, 0, 0 at alpha 255) over a grey (128) background.
TEST(RenderEffects, BlendModesCombineWithWhatLiesBelow) {
    Movie m;
    m.add(filledRect(1, 200, 200, solidFill(128, 128, 128)));
    m.add(filledRect(2, 200, 200, solidFill(255, 0, 0)));
    const struct {
        swf::BlendMode mode;
        QRgb expected;
    } rows[] = {
        {swf::BlendMode::Normal, qRgb(255, 0, 0)},     {swf::BlendMode::Multiply, qRgb(128, 0, 0)},
        {swf::BlendMode::Screen, qRgb(255, 128, 128)}, {swf::BlendMode::Lighten, qRgb(255, 128, 128)},
        {swf::BlendMode::Darken, qRgb(128, 0, 0)},     {swf::BlendMode::Difference, qRgb(127, 128, 128)},
        {swf::BlendMode::Add, qRgb(255, 128, 128)},    {swf::BlendMode::Subtract, qRgb(0, 128, 128)},
        {swf::BlendMode::Invert, qRgb(127, 127, 127)}, {swf::BlendMode::Erase, qRgb(255, 255, 255)},
        {swf::BlendMode::HardLight, qRgb(255, 0, 0)},  {swf::BlendMode::Overlay, qRgb(255, 0, 0)},
    };
    for (const auto& row : rows) {
        // A sprite holds the grey square and, above it, the red one with the
        // mode; the sprite is a layer, so erase shows the stage beneath.
        swf::RenderNode top = m.node(2, 2);
        top.blendMode = row.mode;
        swf::RenderNode group = sprite({m.node(1, 1), top});
        group.blendMode = swf::BlendMode::Layer;
        const QImage image = render(sprite({group}), 10, 10, swf::Quality::Low);
        EXPECT_TRUE(near(image.pixel(5, 5), row.expected, 1)) << "mode " << static_cast<int>(row.mode);
    }
}

// Filters: a drop shadow falls at its angle and distance below the object
// and grows its drawn area; knockout leaves only the shadow; a blur spreads
// the object beyond its edge.
TEST(RenderEffects, ShadowsAndBlursGrowFromTheObject) {
    Movie m;
    m.add(filledRect(1, 200, 200, solidFill(255, 0, 0)));  // 10 x 10 px
    swf::RenderNode square = m.node(1, 1);
    square.matrix = translate(200, 200);  // at (10, 10)
    swf::Filter shadow;
    shadow.type = swf::Filter::Type::DropShadow;
    shadow.color = {0, 0, 255, 255};
    shadow.blurX = shadow.blurY = 0;
    shadow.distance = 6;
    shadow.angle = 0;  // to the right
    square.filters = {shadow};
    QImage image = render(sprite({square}), 40, 40, swf::Quality::Low);
    EXPECT_TRUE(near(image.pixel(15, 15), kRed)) << "the object over its shadow";
    EXPECT_TRUE(near(image.pixel(22, 15), kBlue)) << "the shadow, 6 px to the right";
    EXPECT_TRUE(near(image.pixel(15, 22), kWhite)) << "nothing below";
    square.filters[0].knockout = true;
    image = render(sprite({square}), 40, 40, swf::Quality::Low);
    EXPECT_TRUE(near(image.pixel(12, 15), kWhite)) << "knocked out where the object is";
    EXPECT_TRUE(near(image.pixel(22, 15), kBlue));

    swf::Filter blur;
    blur.blurX = blur.blurY = 6;
    square.filters = {blur};
    image = render(sprite({square}), 40, 40, swf::Quality::Low);
    const QRgb inside = image.pixel(15, 15), edge = image.pixel(9, 15), outside = image.pixel(30, 15);
    EXPECT_TRUE(near(inside, kRed, 2));
    EXPECT_GT(qRed(edge), 128) << "spread past the edge";
    EXPECT_LT(qGreen(edge), 255);
    EXPECT_TRUE(near(outside, kWhite));
    // A colour matrix swaps red and blue.
    swf::Filter swap;
    swap.type = swf::Filter::Type::ColorMatrix;
    swap.matrix = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    square.filters = {swap};
    image = render(sprite({square}), 40, 40, swf::Quality::Low);
    EXPECT_TRUE(near(image.pixel(15, 15), kBlue));
}

// A blur's box is centred on each pixel, half covering the pixels at the ends
// of an even box, and on a stage shown larger it grows by the scale less one.
TEST(RenderEffects, BlurBoxIsCentredAndGrowsWithTheStageLessOne) {
    auto alphaRow = [](const QImage& image) {
        std::vector<int> alpha;
        for (int x = 0; x < image.width(); ++x) alpha.push_back(qAlpha(image.pixel(x, 0)));
        return alpha;
    };
    swf::Filter blur;
    blur.blurX = 30;
    blur.blurY = 0;
    // A 5-pixel line under a 30-pixel box: 5/30 at the middle, symmetric,
    // reaching 14 whole pixels and a half one to each side.
    QImage line(100, 1, QImage::Format_ARGB32_Premultiplied);
    line.fill(Qt::transparent);
    for (int x = 48; x <= 52; ++x) line.setPixel(x, 0, qRgba(255, 0, 0, 255));
    swf::render::applyFilters(line, {blur}, 1.0);
    const std::vector<int> spread = alphaRow(line);
    EXPECT_EQ(spread[50], 43);
    for (int k = 1; k <= 20; ++k) EXPECT_EQ(spread[50 - k], spread[50 + k]) << "at " << k << " from the middle";
    EXPECT_EQ(spread[67], 4) << "a half-covered pixel at the box's end";
    EXPECT_EQ(spread[68], 0);
    // A 10-pixel blur on a stage shown at twice its size: a box of 19, so a
    // hard edge falls in 19 steps (18 values between none and full).
    blur.blurX = 10;
    QImage edge(100, 1, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::transparent);
    for (int x = 0; x < 50; ++x) edge.setPixel(x, 0, qRgba(255, 0, 0, 255));
    swf::render::applyFilters(edge, {blur}, 2.0);
    const std::vector<int> ramp = alphaRow(edge);
    EXPECT_EQ(std::count_if(ramp.begin() + 25, ramp.end(), [](int a) { return a > 0 && a < 255; }), 18);
}

// A node drawn as a picture of its own (filtered or cached) has the top left
// corner of its bounds rounded to a whole pixel and moves with it: a 9.6 px
// wide rectangle from x = 10.6 covers pixels 11 to 19 as it is, 11 to 20 once
// moved 0.4 px right.
TEST(RenderEffects, PicturesOfTheirOwnLieOnWholePixelsByTheirBounds) {
    Movie m;
    m.add(filledRect(1, 192, 200, solidFill(255, 0, 0)));
    swf::RenderNode plain = m.node(1, 1);
    plain.matrix = translate(212, 200);
    auto covered = [](const QImage& image) {
        std::vector<int> xs;
        for (int x = 0; x < image.width(); ++x)
            if (qGreen(image.pixel(x, 15)) < 128) xs.push_back(x);
        return xs;
    };
    const std::vector<int> asItIs = covered(render(sprite({plain}), 40, 30));
    ASSERT_FALSE(asItIs.empty());
    EXPECT_EQ(asItIs.front(), 11);
    EXPECT_EQ(asItIs.back(), 19);
    swf::RenderNode filtered = plain;
    swf::Filter identity;
    identity.type = swf::Filter::Type::ColorMatrix;
    filtered.filters = {identity};
    swf::RenderNode cached = plain;
    cached.cacheAsBitmap = true;
    for (const swf::RenderNode& node : {filtered, cached}) {
        const std::vector<int> moved = covered(render(sprite({node}), 40, 30));
        ASSERT_FALSE(moved.empty());
        EXPECT_EQ(moved.front(), 11);
        EXPECT_EQ(moved.back(), 20);
    }
}

TEST(RenderStage, ShowAllScalesUniformlyAndFillsTheBands) {
    Movie m;
    m.add(filledRect(1, 2000, 1000, solidFill(255, 0, 0)));  // the whole 100 x 50 stage
    const QImage image = render(sprite({m.node(1)}), 100, 50, swf::Quality::High, QSize(200, 200), {0, 255, 0, 255});
    EXPECT_TRUE(near(image.pixel(100, 10), kGreen)) << "band above";
    EXPECT_TRUE(near(image.pixel(100, 190), kGreen)) << "band below";
    EXPECT_TRUE(near(image.pixel(1, 51), kRed));
    EXPECT_TRUE(near(image.pixel(198, 148), kRed));
    EXPECT_TRUE(near(image.pixel(100, 48), kGreen));
    EXPECT_TRUE(near(image.pixel(100, 151), kGreen));
}

TEST(RenderBounds, NodeBoundsFollowMatricesThroughSprites) {
    Movie m;
    m.add(filledRect(1, 200, 100, solidFill(255, 0, 0)));
    swf::RenderNode a = m.node(1);
    a.matrix = {2, 0, 0, 1, 100, 0};  // 400 wide at x = 100
    swf::RenderNode b = m.node(1, 2);
    b.matrix = translate(-50, 300);
    swf::RenderNode clip = sprite({a, b});
    clip.matrix = translate(1000, 1000);
    const swf::Rect r = swf::nodeBounds(clip);
    EXPECT_DOUBLE_EQ(r.xMin, 950);
    EXPECT_DOUBLE_EQ(r.xMax, 1500);
    EXPECT_DOUBLE_EQ(r.yMin, 1000);
    EXPECT_DOUBLE_EQ(r.yMax, 1400);
    EXPECT_TRUE(swf::nodeBounds(sprite({})).isEmpty());
}

// ---- text -------------------------------------------------------------------

namespace {

// A multiline, read-only edit text (w x h twips) bound to "v", with its
// first text. No font id: the height is given with an empty font class, the
// player's default font drawing it.
swfw::Tag editText(int id, int w, int h, bool html, bool border, bool wrap, const QString& text,
                   QColor color = Qt::black, int fontHeight = 240) {
    swfw::EditTextOptions o;
    o.width = w / 20.0, o.height = h / 20.0;
    o.variable = QStringLiteral("v"), o.initialText = text;
    o.html = html, o.border = border, o.wordWrap = wrap, o.multiline = true;
    o.color = Shape::color(color);
    o.fontClass = QString(), o.fontSize = fontHeight / 20.0;
    o.selectable = true, o.leading = 0;
    return swfw::editTextTag(static_cast<uint16_t>(id), o);
}

// Pixels of a colour (within a tolerance) in a region.
int countPixels(const QImage& image, const QRect& region, const std::function<bool(QRgb)>& pick) {
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (pick(image.pixel(x, y))) ++n;
    return n;
}

bool reddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; }
bool dark(QRgb p) { return qGray(p) < 128; }

}  // namespace

TEST(RenderText, HtmlSubsetParsesIntoFormattedParagraphs) {
    swf::render::TextFormat base;
    const auto paras = swf::render::parseHtmlText(
        QStringLiteral("<p align=\"center\"><font color=\"#FF0000\" size=\"20\">A&amp;B</font> <b>c</b></p>"
                       "<p>x<br>y<i>z</i><u>w</u></p><unknown>t</unknown>"),
        base, 0);
    ASSERT_EQ(paras.size(), 4u);
    EXPECT_EQ(paras[0].text, QStringLiteral("A&B c"));
    EXPECT_EQ(paras[0].align, 2);
    EXPECT_EQ(paras[0].formatAt(0).color, (swf::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(paras[0].formatAt(0).size, 400);
    EXPECT_FALSE(paras[0].formatAt(3).bold);
    EXPECT_TRUE(paras[0].formatAt(4).bold);
    EXPECT_EQ(paras[0].formatAt(4).color, base.color) << "the font tag closed";
    EXPECT_EQ(paras[1].text, QStringLiteral("x"));
    EXPECT_EQ(paras[2].text, QStringLiteral("yzw"));
    EXPECT_TRUE(paras[2].formatAt(1).italic);
    EXPECT_TRUE(paras[2].formatAt(2).underline);
    EXPECT_FALSE(paras[2].formatAt(2).italic);
    EXPECT_EQ(paras[3].text, QStringLiteral("t")) << "unknown tags keep their text";
}

TEST(RenderText, EditTextDrawsHtmlWithAlignmentColourAndBorder) {
    Movie m;
    m.add(editText(1, 4000, 1000, true, true, false, QString()));
    swf::RenderNode field = m.node(1);
    field.text = QStringLiteral("<p align=\"right\"><font color=\"#FF0000\" size=\"30\">HH</font></p>");
    const QImage image = render(sprite({field}), 220, 60, swf::Quality::High, QSize(), {0, 0, 255, 255});
    EXPECT_TRUE(near(image.pixel(0, 0), qRgb(0, 0, 0))) << "border";
    EXPECT_TRUE(near(image.pixel(200, 25), qRgb(0, 0, 0))) << "border";
    EXPECT_TRUE(near(image.pixel(100, 50), qRgb(0, 0, 0))) << "border";
    EXPECT_TRUE(near(image.pixel(5, 25), kWhite)) << "background inside";
    EXPECT_TRUE(near(image.pixel(210, 25), qRgb(0, 0, 255))) << "stage outside";
    const int left = countPixels(image, QRect(2, 2, 98, 46), reddish);
    const int right = countPixels(image, QRect(100, 2, 98, 46), reddish);
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 60) << "right-aligned red text";
    // Nothing drawn in the 2 px gutter.
    EXPECT_EQ(countPixels(image, QRect(198, 2, 2, 46), reddish), 0);

    // The bound variable's value replaces the text; wrapping breaks long lines.
    m.add(editText(2, 2000, 2000, false, false, true, QStringLiteral("first")));
    swf::RenderNode wrapped = m.node(2);
    wrapped.text = QStringLiteral("MMMM MMMM MMMM MMMM MMMM MMMM MMMM MMMM MMMM MMMM");
    const QImage image2 = render(sprite({wrapped}), 100, 100);
    EXPECT_GT(countPixels(image2, QRect(0, 40, 100, 60), dark), 20) << "wrapped onto later lines";
}

TEST(RenderText, ChineseDeviceTextIsDrawn) {
    Movie m;
    m.add(editText(1, 3000, 800, false, false, false, QString(), Qt::black, 480));
    swf::RenderNode field = m.node(1);
    field.text = QString::fromUtf8("中文字幕");
    const QImage image = render(sprite({field}), 150, 40, swf::Quality::High);
    // Four 24 px CJK glyphs cover a good share of their boxes.
    EXPECT_GT(countPixels(image, QRect(0, 0, 150, 40), dark), 150);
    EXPECT_EQ(countPixels(image, QRect(110, 0, 40, 40), dark), 0) << "four glyphs end near x = 98";
}

namespace {

// A DefineFont2 with one glyph, a 1024-unit square above the baseline (800
// units tall), for the character 'A', advance 1100 units.
swfw::Tag squareFont(int id) {
    // Glyph outlines are in units of the em square, written where a shape
    // has twips.
    Shape glyph(0, 0);
    glyph.move(0, -800, 0, 1, 0).edge(1024, 0).edge(0, 800).edge(-1024, 0).edge(0, -800);
    const QByteArray shape = glyph.builder().encodeGlyph();
    QByteArray body = encodeU16(static_cast<unsigned>(id)) +
                      QByteArray(1, char(code::kFontHasLayout | code::kFontWideCodes)) + QByteArray(1, 0) +
                      QByteArray(1, 1) + "T";
    body += encodeU16(1);                                                       // glyphs
    body += encodeU16(4) + encodeU16(4 + static_cast<unsigned>(shape.size()));  // offset table, code table offset
    body += shape + encodeU16('A');
    body += encodeU16(900) + encodeU16(200) + encodeU16(0) + encodeU16(1100);  // ascent, descent, leading, advance
    return {code::kDefineFont2, body};
}

}  // namespace

TEST(RenderText, EmbeddedGlyphsInStaticAndEditText) {
    Movie m;
    m.add(squareFont(1));
    // DefineText: two glyphs at height 512 twips (half the em square: 25.6 px
    // wide, 20 px high), red, the second 30 px further on.
    swfw::BitWriter glyphs;
    for (int advance : {600, 600}) {
        glyphs.ub(0, 8);
        glyphs.sb(advance, 16);
    }
    const char style = char(code::kTextStyleRecord | code::kTextHasFont | code::kTextHasColor | code::kTextHasYOffset |
                            code::kTextHasXOffset);
    m.add({code::kDefineText, encodeU16(2) + encodeRect(0, 1200, 0, 600) + encodeMatrix({}) + QByteArray(1, 8) +
                                  QByteArray(1, 16) + QByteArray(1, style) + encodeU16(1) +
                                  QByteArray("\xFF\x00\x00", 3) + encodeU16(100) + encodeU16(500) + encodeU16(512) +
                                  QByteArray(1, 2) + glyphs.take() + QByteArray(1, 0)});
    QImage image = render(sprite({m.node(2)}), 60, 30);
    EXPECT_TRUE(near(image.pixel(15, 15), kRed));
    EXPECT_TRUE(near(image.pixel(32, 15), kWhite)) << "between the glyphs";
    EXPECT_TRUE(near(image.pixel(45, 15), kRed));
    EXPECT_TRUE(near(image.pixel(15, 2), kWhite)) << "above the glyph";

    // An edit text using the font's outlines: glyphs laid out by the font's
    // advances (27.5 px here) from the 2 px gutter.
    swfw::EditTextOptions field;
    field.width = 80, field.height = 30;
    field.fontId = 1, field.fontSize = 25.6, field.useOutlines = true;
    field.color = {0, 0, 255, 255};
    field.variable = QStringLiteral("v"), field.initialText = QStringLiteral("A");
    field.readOnly = false, field.selectable = true, field.leading = 0;
    m.add(swfw::editTextTag(3, field));
    swf::RenderNode node = m.node(3);
    node.text = QStringLiteral("AA");
    image = render(sprite({node}), 80, 30);
    EXPECT_TRUE(near(image.pixel(10, 15), kBlue));
    EXPECT_TRUE(near(image.pixel(1, 15), kWhite)) << "gutter";
    EXPECT_TRUE(near(image.pixel(28, 15), kWhite)) << "between the glyphs";
    EXPECT_TRUE(near(image.pixel(40, 15), kBlue)) << "second glyph";
    EXPECT_TRUE(near(image.pixel(65, 15), kWhite)) << "only two glyphs";
}

// ---- malformed bodies ------------------------------------------------------------

TEST(RenderMalformed, BadBodiesGiveErrorsAndLeaveTheDictionaryUnchanged) {
    const QByteArray shape = Shape(400, 400).fill(solidFill(1, 2, 3)).rectangle(0, 0, 400, 400).tag(1).body;
    const QByteArray id = encodeU16(1);
    const QByteArray huge = id + QByteArray(1, code::kLosslessRgb32) + encodeU16(65535) + encodeU16(65535) +
                            encodeZlib(QByteArray(100, '\0'));
    // One fill style of a kind that does not exist, no line styles, 4 + 4
    // index bits, the end record.
    const QByteArray unknownFill = id + encodeRect(0, 10, 0, 10) + QByteArray("\x01\x77\x00\x44\x00", 5);
    struct Case {
        const char* what;
        int tag;
        QByteArray body;
    };
    const std::vector<Case> cases = {
        {"truncated shape records", code::kDefineShape3, shape.left(shape.size() - 6)},
        {"shape header only", code::kDefineShape, id},
        {"unknown fill style type", code::kDefineShape3, unknownFill},
        {"lossless with bad zlib data", code::kDefineBitsLossless,
         id + QByteArray(1, code::kLosslessRgb32) + encodeU16(4) + encodeU16(4) + QByteArray("garbage!", 8)},
        {"lossless with too little data", code::kDefineBitsLossless2,
         id + QByteArray(1, code::kLosslessRgb32) + encodeU16(4) + encodeU16(4) +
             encodeZlib(QByteArray("\xFF\x01\x02\x03", 4))},
        {"huge declared bitmap", code::kDefineBitsLossless2, huge},
        {"unknown lossless format", code::kDefineBitsLossless,
         id + QByteArray(1, 7) + encodeU16(1) + encodeU16(1) + encodeZlib(QByteArray(4, '\0'))},
        {"jpeg that is not one", code::kDefineBitsJpeg2, id + QByteArray("\xFF\xD8 not a jpeg", 13)},
        {"jpeg3 alpha offset past the end", code::kDefineBitsJpeg3, id + encodeU32(1000) + QByteArray(10, 'x')},
        {"static text records cut short", code::kDefineText,
         id + encodeRect(0, 10, 0, 10) + encodeMatrix({}) + QByteArray("\x08\x08\x8F", 3)},
        {"edit text cut short", code::kDefineEditText,
         id + encodeRect(0, 10, 0, 10) + QByteArray(1, char(code::kEditHasText | code::kEditHasFont))},
        {"font offsets past the end", code::kDefineFont2,
         id + QByteArray(3, '\0') + encodeU16(2) + encodeU16(4000) + encodeU16(4000)},
    };
    for (const Case& c : cases) {
        swf::Dictionary dictionary;
        const pm::Status st = swf::parseDrawableDefinition(c.tag, swf::Reader(c.body), dictionary);
        EXPECT_FALSE(st.ok()) << c.what;
        EXPECT_FALSE(st.error().isEmpty()) << c.what;
        EXPECT_TRUE(dictionary.characters.empty()) << c.what;
    }
}

// Rasterisation without anti-aliasing: a pixel is in when its centre is.
TEST(RenderRaster, PixelCentresDecideRectangleEdges) {
    struct Case {
        QRectF rect;
        QRect pixels;
    };
    const Case cases[] = {
        {QRectF(0.5, 0.5, 2, 2), QRect(0, 0, 2, 2)},      // centres on the edges: top and left are in
        {QRectF(0.6, 0.6, 2, 2), QRect(1, 1, 2, 2)},      // both edges past the centres
        {QRectF(0.4, 0.4, 2.2, 2.2), QRect(0, 0, 3, 3)},  // bottom/right just past a centre
        {QRectF(3.1, 1.0, 0.3, 5), QRect()},              // thinner than a pixel, missing every centre
    };
    for (const Case& c : cases) {
        QPainterPath path;
        path.addRect(c.rect);
        EXPECT_EQ(swf::render::rasterizePath(path, QTransform(), QRect(0, 0, 10, 10)), QRegion(c.pixels))
            << c.rect.x() << "," << c.rect.y();
    }
    // Mapped through the transform and cut to the clip.
    QPainterPath twips;
    twips.addRect(0, 0, 200, 200);
    EXPECT_EQ(swf::render::rasterizePath(twips, QTransform::fromScale(0.05, 0.05), QRect(0, 0, 10, 10)),
              QRegion(0, 0, 10, 10));
    EXPECT_EQ(swf::render::rasterizePath(twips, QTransform::fromScale(0.05, 0.05), QRect(5, 2, 20, 3)),
              QRegion(5, 2, 5, 3));
}

TEST(RenderRaster, FillRulesOnOverlappingContours) {
    QPainterPath path;
    path.addRect(0, 0, 4, 4);
    path.addRect(2, 0, 4, 4);  // same direction, overlapping in x 2..4
    path.setFillRule(Qt::WindingFill);
    EXPECT_EQ(swf::render::rasterizePath(path, QTransform(), QRect(0, 0, 10, 10)), QRegion(0, 0, 6, 4));
    path.setFillRule(Qt::OddEvenFill);
    EXPECT_EQ(swf::render::rasterizePath(path, QTransform(), QRect(0, 0, 10, 10)),
              QRegion(0, 0, 2, 4) + QRegion(4, 0, 2, 4));
}

TEST(RenderRaster, CurvesFollowTheExactCurveWithinATenthOfAPixel) {
    // y = 2x(1 - x/20) from (0,0) to (20,0), closed along y = 0.
    QPainterPath path;
    path.moveTo(0, 0);
    path.quadTo(10, 20, 20, 0);
    path.closeSubpath();
    const QRegion region = swf::render::rasterizePath(path, QTransform(), QRect(-5, -5, 30, 30));
    int inside = 0;
    for (int y = -2; y < 14; ++y) {
        for (int x = -2; x < 22; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const double curve = 2 * cx * (1 - cx / 20);
            const bool exact = cx > 0 && cx < 20 && cy >= 0 && cy < curve;
            const double slope = 2 - cx / 5;
            const double distance = std::abs(cy - curve) / std::sqrt(1 + slope * slope);
            if (region.contains(QPoint(x, y)) != exact) {
                EXPECT_LT(distance, 0.11) << x << "," << y;
            }
            inside += exact;
        }
    }
    int covered = 0;
    for (const QRect& r : region) covered += r.width() * r.height();
    EXPECT_NEAR(covered, inside, 4);
}
