// How the renderer samples a picture drawn much smaller than its pixels.

#include "swf/definitions.h"
#include "swf/render.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace {

// A picture of vertical stripes: one black column, then two white ones.
std::unique_ptr<swf::BitmapDef> stripes(int width, int height) {
    auto bitmap = std::make_unique<swf::BitmapDef>();
    bitmap->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap->image.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = x % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return bitmap;
}

// The picture drawn at `scale` of its size on a stage of `stagePx` pixels.
QImage drawAt(const swf::BitmapDef& bitmap, double scale, int stagePx) {
    swf::RenderNode picture;
    picture.character = &bitmap;
    picture.matrix.a = picture.matrix.d = scale;
    swf::RenderNode root;
    root.children.push_back(picture);
    QImage image(stagePx, stagePx, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    swf::Stage stage;
    stage.frame = {0, stagePx * 20.0, 0, stagePx * 20.0};
    swf::renderStage(painter, image.rect(), stage, root, swf::Quality::Best);
    painter.end();
    return image;
}

}  // namespace

// Fine detail drawn at a sixteenth of its size averages out to an even grey
// (two thirds white) instead of shimmering between black and white. Each
// level of reduction halves the picture, rounding up.
TEST(RenderSampling, APictureDrawnFarSmallerAveragesAllItsPixels) {
    const auto bitmap = stripes(1536, 1536);
    const QImage small = drawAt(*bitmap, 1.0 / 16, 96);
    int lowest = 255, highest = 0;
    for (int y = 8; y < 88; y += 7)
        for (int x = 2; x < 94; ++x) {
            lowest = std::min(lowest, qGray(small.pixel(x, y)));
            highest = std::max(highest, qGray(small.pixel(x, y)));
        }
    EXPECT_GE(lowest, 170 - 20);
    EXPECT_LE(highest, 170 + 20);

    swf::BitmapDef plain;
    plain.image = stripes(30, 30)->image;
    EXPECT_TRUE(plain.reduced(0) == plain.image);
    EXPECT_EQ(plain.reduced(2).size(), QSize(8, 8));
}
