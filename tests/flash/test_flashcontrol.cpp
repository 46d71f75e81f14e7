// The TShockwaveFlash control as the album windows use it: loading, frame
// stepping through FrameNum, FSCommands, variables shown in text fields,
// pictures as movies, fresh starts and ShowAll painting.

#include "swf/flashcontrol.h"
#include "swf/player.h"
#include "testmovies.h"

#include "pm/jpegcodec.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using swftest::movieFile;
using swftest::script;
using swfw::Timeline;

namespace {

class FlashControl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes the bytes to a file of that name in the temporary folder and returns its path. A
    // failed open is only reported through EXPECT, and the path is still returned, so a later
    // setMovie would meet a missing or empty file.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Collects the control's trace output.
    void listen(TShockwaveFlash& flash) {
        // The lambda captures the fixture, so the handler must not outlive it; each
        // TShockwaveFlash in these tests is a local that dies first.
        // LoadingTheOtherCopyOrTheSamePathStartsAfresh calls this again after every setMovie so
        // that trace collection carries on across loads.
        flash.player()->setTraceHandler([this](const QString& t) { trace << t; });
    }

    QTemporaryDir dir;
    QStringList trace;
};

// Three root frames that trace "root N" and stop on the last; a child sprite
// with three frames tracing "child N".
QByteArray steppingMovie() {
    // The child has no stop, so after its third frame it returns to its first, as the root does.
    const Timeline child = Timeline()
                               .doAction(script().push("child 1").trace())
                               .showFrame()
                               .doAction(script().push("child 2").trace())
                               .showFrame()
                               .doAction(script().push("child 3").trace())
                               .showFrame();
    // The sprite is defined as character 2 and placed at depth 1 before frame 1's script tag; the
    // expected traces show the child's frame script running before the root's in every frame.
    return movieFile(Timeline()
                         .tag(swfw::spriteTag(2, child))
                         .place(1, 2)
                         .doAction(script().push("root 1").trace())
                         .showFrame()
                         .doAction(script().push("root 2").trace())
                         .showFrame()
                         .doAction(script().push("root 3").trace())
                         .showFrame());
}

// setFrameNum does more than jump: it runs every script a playing movie would run on the way, the
// child's included.
TEST_F(FlashControl, SteppingFrameNumRunsEachFrameAsPlaying) {
    TShockwaveFlash flash;
    listen(flash);
    flash.setMovie(write("step.swf", steppingMovie()));
    ASSERT_TRUE(flash.LoadError().isEmpty()) << flash.LoadError().toStdString();
    // setMovie has already run frame 1, which is why the first expected trace holds "child 1" and
    // "root 1".
    flash.Stop();  // the timer must not advance it meanwhile
    EXPECT_EQ(flash.TotalFrames(), 3);
    // FrameNum counts from zero while TotalFrames is a count: the three frames are 0, 1 and 2.
    EXPECT_EQ(flash.FrameNum(), 0);
    EXPECT_EQ(trace, (QStringList{"child 1", "root 1"}));

    trace.clear();
    flash.setFrameNum(1);
    EXPECT_EQ(flash.FrameNum(), 1);
    flash.setFrameNum(2);
    EXPECT_EQ(flash.FrameNum(), 2);
    // The child advanced with the root, as when playing.
    EXPECT_EQ(trace, (QStringList{"child 2", "root 2", "child 3", "root 3"}));

    // Past the end stays on the last frame; 0 after the last is the loop a
    // playing movie makes: the child loops too.
    trace.clear();
    // TotalFrames() is 3, one past the last index, so the frame is held at 2 and no script runs.
    flash.setFrameNum(flash.TotalFrames());
    EXPECT_EQ(flash.FrameNum(), 2);
    EXPECT_TRUE(trace.isEmpty());
    // From the last frame, 0 is taken as the loop: both timelines start over, so both first-frame
    // scripts run.
    flash.setFrameNum(0);
    EXPECT_EQ(flash.FrameNum(), 0);
    EXPECT_EQ(trace, (QStringList{"child 1", "root 1"}));
    // A jump back from the middle replays frame 1 of the root only.
    flash.setFrameNum(1);
    // From frame 1 the jump to 0 is a seek, not a loop: only the root's first script runs and the
    // child keeps its place.
    trace.clear();
    flash.setFrameNum(0);
    EXPECT_EQ(trace, QStringList{"root 1"});
    // Stepping leaves the control stopped; Play sets it running on its timer again.
    EXPECT_FALSE(flash.Playing());
    flash.Play();
    EXPECT_TRUE(flash.Playing());
}

// At 50 frames a second a frame lasts 20 ms, so five traces are due after about 100 ms and the 5 s
// wait is only a bound. The trace a, b, a, b, a shows the two-frame movie looping with no stop.
TEST_F(FlashControl, PlaysAtTheMovieRateAndLoops) {
    TShockwaveFlash flash;
    const QByteArray bytes = movieFile(
        Timeline().doAction(script().push("a").trace()).showFrame().doAction(script().push("b").trace()).showFrame(),
        {.rate = 50});
    listen(flash);
    flash.setMovie(write("loop.swf", bytes));
    EXPECT_TRUE(flash.Playing());
    (void)QTest::qWaitFor([&] { return trace.size() >= 5; }, 5000);
    ASSERT_GE(trace.size(), 5);
    EXPECT_EQ(trace.mid(0, 5), (QStringList{"a", "b", "a", "b", "a"}));
}

TEST_F(FlashControl, RaisesFsCommandsThroughTheEventLoop) {
    TShockwaveFlash flash;
    QSignalSpy spy(&flash, &TShockwaveFlash::OnFSCommand);
    // Frame 1 sends a command with the upper-case prefix and an empty argument, then stops. Frame
    // 2 sends one with the lower-case prefix and the argument "x".
    flash.setMovie(write("cmd.swf", movieFile(Timeline()
                                                  .doAction(script().getUrl("FSCommand:tupian=3", "").stop())
                                                  .showFrame()
                                                  .doAction(script().getUrl("fscommand:wan_cheng", "x"))
                                                  .showFrame())));
    EXPECT_EQ(spy.count(), 0);  // not from inside the script
    (void)QTest::qWaitFor([&] { return spy.count() >= 1; }, 2000);
    ASSERT_EQ(spy.count(), 1);
    // The "FSCommand:" prefix and its colon are stripped. The empty second getUrl argument arrives
    // as an empty string.
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("tupian=3"));
    EXPECT_EQ(spy.at(0).at(1).toString(), QString());
    // Frame 1 stopped the movie, so only this explicit step runs frame 2 and sends its command.
    flash.setFrameNum(1);
    (void)QTest::qWaitFor([&] { return spy.count() >= 2; }, 2000);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("wan_cheng"));
    EXPECT_EQ(spy.at(1).at(1).toString(), QStringLiteral("x"));
}

TEST_F(FlashControl, SetVariableChangesBoundTextFields) {
    // A field bound to "LRC_geci" with a first text, and one in a clip bound to "/:style".
    auto field = [](const QString& variable, const QString& text) {
        swfw::EditTextOptions o;
        // A 100x20 field with a bound variable and starting text; a null text gives an empty
        // field.
        o.width = 100, o.height = 20, o.variable = variable, o.initialText = text;
        o.selectable = true, o.leading = 0;
        return o;
    };
    swfw::PlaceOptions clip;
    clip.name = QStringLiteral("box");
    // Field 1 sits at root depth 1, bound to LRC_geci. Field 3 sits inside sprite 4, which is
    // placed at depth 2 under the name box, and is bound to "/:style". That path names the root's
    // variable, not one of box.
    const Timeline root = Timeline()
                              .tag(swfw::editTextTag(1, field("LRC_geci", "waiting")))
                              .tag(swfw::editTextTag(3, field("/:style", QString())))
                              .place(1, 1)
                              .tag(swfw::spriteTag(4, Timeline().place(1, 3).showFrame()))
                              .place(2, 4, clip)
                              .showFrame();
    TShockwaveFlash flash;
    flash.setMovie(write("lyric.swf", movieFile(root)));
    // Reads both texts from the render tree. Root child 0 is the root's field; root child 1 is
    // box, whose only child is its field.
    auto texts = [&] {
        const swf::RenderNode tree = flash.player()->renderTree();
        EXPECT_EQ(tree.children.size(), 2u);
        return QStringList{tree.children.at(0).text, tree.children.at(1).children.at(0).text};
    };
    EXPECT_EQ(texts(), (QStringList{"waiting", ""}));
    flash.SetVariable("LRC_geci", QStringLiteral("第一句歌词"));
    // "_root.style" and the field's "/:style" name the same root variable, so the field inside box
    // shows the new text.
    flash.SetVariable("_root.style", "bold");
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("第一句歌词"), "bold"}));
    // "/:LRC_geci" is the slash spelling of the plain name set above; the empty value empties the
    // field.
    flash.SetVariable("/:LRC_geci", "");
    EXPECT_EQ(texts(), (QStringList{"", "bold"}));
}

TEST_F(FlashControl, PlaysAJpegAsAOneFrameMovie) {
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    const QString path = dir.filePath("zpyjj1.jpg");
    ASSERT_TRUE(pm::writeJpegFile(picture, path).ok());
    TShockwaveFlash flash;
    // The widget is sized to the picture, so (20, 10) is its centre. The loose thresholds leave
    // room for JPEG colour loss.
    flash.resize(40, 20);
    flash.setMovie(path);
    ASSERT_TRUE(flash.LoadError().isEmpty()) << flash.LoadError().toStdString();
    EXPECT_EQ(flash.TotalFrames(), 1);
    const QColor centre = flash.Grab().pixelColor(20, 10);
    EXPECT_LT(centre.red(), 40);
    EXPECT_GT(centre.blue(), 200);
}

TEST_F(FlashControl, LoadingTheOtherCopyOrTheSamePathStartsAfresh) {
    const QByteArray bytes = movieFile(
        Timeline().doAction(script().push("start").trace()).showFrame().doAction(script().stop()).showFrame());
    const QString one = write("zpjj1.swf", bytes), two = write("zpjj2.swf", bytes);
    TShockwaveFlash flash;
    listen(flash);
    flash.setMovie(one);
    flash.setFrameNum(1);
    flash.SetVariable("seen", "yes");
    ASSERT_EQ(flash.FrameNum(), 1);
    // The second pass loads the very path already loaded; that must also reset the frame, playing
    // state and variables.
    for (const QString& path : {two, two}) {
        flash.setMovie(path);
        listen(flash);
        EXPECT_EQ(flash.Movie(), path);
        EXPECT_EQ(flash.FrameNum(), 0);
        EXPECT_TRUE(flash.Playing());
        EXPECT_EQ(flash.player()->getVariable("seen"), QString());
    }
    // One "start" from the first load and one for each of the two reloads.
    EXPECT_EQ(trace.count("start"), 3);
}

TEST_F(FlashControl, AFileThatCannotLoadLeavesTheControlEmpty) {
    TShockwaveFlash flash;
    // The bytes begin with a header signature followed by garbage, so the file is found but
    // refused.
    flash.setMovie(write("broken.swf", "FWS\x0a garbage"));
    EXPECT_FALSE(flash.LoadError().isEmpty());
    EXPECT_EQ(flash.TotalFrames(), 0);
    flash.setMovie(dir.filePath("missing.swf"));
    EXPECT_FALSE(flash.LoadError().isEmpty());
    // With nothing loaded, frame requests are ignored and FrameNum stays 0.
    flash.setFrameNum(3);  // harmless
    EXPECT_EQ(flash.FrameNum(), 0);
}

TEST_F(FlashControl, PaintsWithShowAllAtItsOwnSize) {
    // A 100x50 stage filled red on a blue background, shown in 100x100.
    swfw::ShapeBuilder stage;
    stage.rect(0, 0, 100, 50, stage.addFill(swfw::FillStyle::solid({255, 0, 0})));
    swfw::Movie movie(100, 50, 25, 10);
    movie.setBackground({0, 0, 255});
    movie.root().tag(swfw::shapeTag(1, stage)).place(1, 1).showFrame();
    TShockwaveFlash flash;
    flash.resize(100, 100);
    flash.setMovie(write("wide.swf", movie.finish()));
    const QImage image = flash.Grab();
    ASSERT_EQ(image.size(), QSize(100, 100));
    // A 100x50 stage shown in 100x100 keeps scale 1 and leaves 50 rows for the bands. Row 50 lies
    // in the stage; rows 5 and 95 lie outside it and show the background colour.
    EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(50, 5), QColor(0, 0, 255));   // band above
    EXPECT_EQ(image.pixelColor(50, 95), QColor(0, 0, 255));  // band below
    // PaintTo puts the same picture at a position of another image.
    QImage canvas(200, 120, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::green);
    // The picture is laid with its top-left at (100, 20). Canvas (150, 70) is widget (50, 50),
    // red; canvas (150, 25) is widget (50, 5), blue; (50, 50) lies left of it and stays green.
    flash.PaintTo(&canvas, QPoint(100, 20));
    EXPECT_EQ(canvas.pixelColor(50, 50), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(150, 70), QColor(255, 0, 0));
    EXPECT_EQ(canvas.pixelColor(150, 25), QColor(0, 0, 255));
}

}  // namespace
