// How the renderer samples a picture drawn much smaller than its pixels.

#include "swf/definitions.h"
#include "swf/render.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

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

// The tree `root` drawn on a square stage of `stagePx` pixels.
QImage drawTree(const swf::RenderNode& root, int stagePx, swf::Quality quality = swf::Quality::High) {
    QImage image(stagePx, stagePx, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    swf::Stage stage;
    stage.frame = {0, stagePx * 20.0, 0, stagePx * 20.0};
    swf::renderStage(painter, image.rect(), stage, root, quality);
    painter.end();
    return image;
}

// The picture drawn at `scale` of its size on a stage of `stagePx` pixels.
QImage drawAt(const swf::BitmapDef& bitmap, double scale, int stagePx) {
    swf::RenderNode picture;
    picture.character = &bitmap;
    picture.matrix.a = picture.matrix.d = scale;
    swf::RenderNode root;
    root.children.push_back(picture);
    return drawTree(root, stagePx, swf::Quality::Best);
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

// ---- what lies below a picture that hides the stage ------------------------

namespace {

std::unique_ptr<swf::BitmapDef> plainPicture(int size, QRgb colour) {
    auto bitmap = std::make_unique<swf::BitmapDef>();
    bitmap->image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    bitmap->image.fill(colour);
    return bitmap;
}

}  // namespace

// Below a picture that hides the whole stage nothing needs drawing; a picture
// that leaves any pixel of what is below showing (turned, faded, with holes,
// short of an edge, masked, filtered) leaves it drawn.
TEST(RenderSampling, WhatAPictureHidesIsSkippedAndWhatItLeavesShowingIsDrawn) {
    constexpr int kStage = 100;
    const auto red = plainPicture(kStage, qRgb(255, 0, 0));
    const auto green = plainPicture(120, qRgb(0, 200, 0));
    auto holed = plainPicture(120, qRgb(0, 200, 0));
    for (int y = 60; y < 70; ++y)
        for (int x = 60; x < 70; ++x) holed->image.setPixel(x, y, qRgba(0, 0, 0, 0));

    // The photo: a sprite holding the green picture, centred on the stage.
    const auto photo = [&](const swf::BitmapDef& picture) {
        swf::RenderNode bitmap;
        bitmap.character = &picture;
        bitmap.matrix.tx = bitmap.matrix.ty = -60 * 20.0;
        swf::RenderNode clip;
        clip.depth = 3;
        clip.matrix.tx = clip.matrix.ty = 50 * 20.0;
        clip.children.push_back(bitmap);
        return clip;
    };
    struct Case {
        const char* name;
        std::function<void(swf::RenderNode& root)> change;
        QPoint probe;  // a pixel where the red below must show (-1: none)
    };
    const std::vector<Case> cases = {
        {"hides all", [](swf::RenderNode&) {}, {-1, -1}},
        {"turned",
         [](swf::RenderNode& r) {
             const double turn = 20 * 3.14159265 / 180;
             r.children[1].matrix = {std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 1000, 1000};
         },
         {1, 1}},
        {"faded", [](swf::RenderNode& r) { r.children[1].colorTransform.aMult = 0.5; }, {50, 50}},
        {"with a hole", [&](swf::RenderNode& r) { r.children[1] = photo(*holed); }, {55, 55}},
        {"short of the right edge", [](swf::RenderNode& r) { r.children[1].matrix.tx = 39 * 20.0; }, {99, 50}},
        {"masked",
         [&](swf::RenderNode& r) {
             swf::RenderNode mask;
             mask.character = red.get();  // any picture: a mask by its area
             mask.depth = 2;
             mask.clipDepth = 3;
             mask.matrix.a = 0.5;
             r.children.insert(r.children.begin() + 1, mask);
         },
         {80, 50}},
        {"blurred",
         [](swf::RenderNode& r) {
             swf::Filter blur;
             blur.blurX = blur.blurY = 60;
             blur.passes = 2;
             r.children[1].matrix.tx = 40 * 20.0;  // its soft edge on the stage's right
             r.children[1].filters = {blur};
         },
         {99, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        swf::RenderNode background;
        background.character = red.get();
        background.depth = 1;
        swf::RenderNode root;
        root.children = {background, photo(*green)};
        c.change(root);
        const QImage drawn = drawTree(root, kStage);
        if (c.probe.x() < 0) {
            root.children.erase(root.children.begin());
            EXPECT_EQ(drawn, drawTree(root, kStage)) << "the photo alone shows the same";
            EXPECT_EQ(drawn.pixel(0, 0), qRgb(0, 200, 0));
        } else {
            EXPECT_GT(qRed(drawn.pixel(c.probe)), 60) << "the red below shows";
        }
    }
}
