// A movie played at another pace than its own: host frames against movie
// frames, scripts once per movie frame, and the picture between two movie
// frames drawn between them.

#include "swf/pace.h"
#include "swf/player.h"
#include "testmovies.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

using swftest::movieFile;
using swftest::script;
using swfw::Timeline;

namespace {

// A 100 x 100 movie of four frames: a black 10 x 100 bar at depth 1 stands at
// x = 0, 40, 80 and back to 0, faded to half on the last frame; each frame
// traces its number.
QByteArray movingBar() {
    swfw::ShapeBuilder bar;
    bar.rect(0, 0, 10, 100, bar.addFill(swfw::FillStyle::solid({0, 0, 0, 255})));
    auto at = [](double x) {
        swfw::PlaceOptions o;
        o.matrix = swfw::Matrix::translate(x, 0);
        return o;
    };
    swfw::PlaceOptions faded = at(0);
    faded.colorTransform = swfw::ColorTransform{1, 1, 1, 0.5};
    Timeline root;
    root.tag(swfw::shapeTag(1, bar)).place(1, 1, at(0)).doAction(script().push("1").trace()).showFrame();
    root.move(1, at(40)).doAction(script().push("2").trace()).showFrame();
    root.move(1, at(80)).doAction(script().push("3").trace()).showFrame();
    root.move(1, faded).doAction(script().push("4").trace()).showFrame();
    return movieFile(root);
}

// The bar's left edge in pixels on the picture's middle row.
int barLeft(const QImage& picture) {
    for (int x = 0; x < picture.width(); ++x)
        if (qGray(picture.pixel(x, 50)) < 128) return x;
    return -1;
}

double barX(const swf::RenderNode& tree) { return tree.children.at(0).matrix.tx / 20.0; }

}  // namespace

TEST(SwfPace, PassLengthsAtEachRate) {
    struct Case {
        int movieFrames;
        double rate;
        int frames;
    } cases[] = {
        {100, 1.0, 100},  {100, 0.5, 200}, {100, 0.4, 250}, {99, 0.3, 330},  {100, 2.0, 50},
        {1, 0.25, 4},     {3, 4.0, 1},     {0, 0.5, 0},     {100, 0.0, 100},  // a rate of 0 is the movie's own
        {10, 1e-6, 1000},                                                     // clamped to the slowest
    };
    for (const Case& c : cases)
        EXPECT_EQ(swf::pacedFrameCount(c.movieFrames, c.rate), c.frames) << c.movieFrames << " at " << c.rate;
}

TEST(SwfPace, SlowedMovieRunsEachFrameOnceAndDrawsBetweenFrames) {
    swf::Player player;
    QStringList trace;
    player.setTraceHandler([&](const QString& t) { trace << t; });
    ASSERT_TRUE(player.loadBytes(movingBar()).ok());
    swf::PacedPlayer paced(player);
    paced.setRate(0.5);
    ASSERT_EQ(paced.totalFrames(), 8);

    // Host frames 1..8 stand on movie frames 1,1,2,2,3,3,4,4; the first host
    // frame of a movie frame is drawn half way from the frame before.
    const double expectedX[] = {0, 0, 20, 40, 60, 80, 40, 0};
    const double expectedAlpha[] = {1, 1, 1, 1, 1, 1, 0.75, 0.5};
    for (int frame = 1; frame <= 8; ++frame) {
        paced.tick();
        ASSERT_EQ(paced.currentFrame(), frame);
        EXPECT_EQ(player.currentFrame(), (frame + 1) / 2);
        const swf::RenderNode tree = paced.renderTree();
        EXPECT_NEAR(barX(tree), expectedX[frame - 1], 1e-6) << "host frame " << frame;
        EXPECT_NEAR(tree.children.at(0).colorTransform.aMult, expectedAlpha[frame - 1], 1e-6) << "host frame " << frame;
    }
    EXPECT_EQ(trace, QStringList({"1", "2", "3", "4"}));

    // The drawn picture agrees: the bar's edge half way between 40 and 80 px
    // once frame 3 is reached from frame 2 (a jump back draws no between).
    paced.gotoFrame(4);
    EXPECT_NEAR(barLeft(paced.renderImage(QSize(100, 100), swf::Quality::Low)), 40, 1);
    paced.gotoFrame(5);
    EXPECT_EQ(player.currentFrame(), 3);
    EXPECT_NEAR(barLeft(paced.renderImage(QSize(100, 100), swf::Quality::Low)), 60, 1);
    // Looping starts afresh, without drawing the last frame into the first.
    paced.gotoFrame(8);
    paced.tick();
    EXPECT_EQ(paced.currentFrame(), 1);
    EXPECT_NEAR(barX(paced.renderTree()), 0, 1e-6);
}

TEST(SwfPace, FasterAndOwnPacesStepThroughEveryFrame) {
    swf::Player player;
    QStringList trace;
    player.setTraceHandler([&](const QString& t) { trace << t; });
    ASSERT_TRUE(player.loadBytes(movingBar()).ok());
    swf::PacedPlayer paced(player);
    paced.setRate(2.0);
    ASSERT_EQ(paced.totalFrames(), 2);
    paced.tick();
    paced.tick();
    // Frame 2 was skipped on screen, not in its scripts.
    EXPECT_EQ(player.currentFrame(), 3);
    EXPECT_EQ(trace, QStringList({"1", "2", "3"}));
    EXPECT_NEAR(barX(paced.renderTree()), 80, 1e-6);

    // At rate 1 the player is its own self.
    paced.setRate(1.0);
    paced.gotoFrame(4);
    EXPECT_EQ(paced.currentFrame(), 4);
    EXPECT_EQ(paced.totalFrames(), 4);
    EXPECT_NEAR(paced.renderTree().children.at(0).colorTransform.aMult, 0.5, 1e-6);
}

TEST(SwfPace, TreesOfOtherCharactersAreNotMixed) {
    swf::RenderNode earlier, later;
    earlier.children.resize(1);
    later.children.resize(1);
    const swf::CharacterDef* one = reinterpret_cast<const swf::CharacterDef*>(0x10);
    const swf::CharacterDef* two = reinterpret_cast<const swf::CharacterDef*>(0x20);
    earlier.children[0].character = one;
    earlier.children[0].matrix.tx = 0;
    later.children[0].character = two;
    later.children[0].matrix.tx = 100;
    // Another character at the depth: drawn as the later frame has it.
    EXPECT_EQ(swf::interpolateTree(earlier, later, 0.5).children[0].matrix.tx, 100);
    later.children[0].character = one;
    EXPECT_EQ(swf::interpolateTree(earlier, later, 0.5).children[0].matrix.tx, 50);
}
