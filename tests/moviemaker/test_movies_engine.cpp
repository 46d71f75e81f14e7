// The system's movies played by our SWF engine the way the album maker plays
// them: picture files in the movie's folder, "tupian=N" answered by dealing
// the next photos, variables set from outside, frames stepped one by one.

#include "content.h"
#include "introoutro/titles.h"
#include "lettercontrast.h"
#include "movies.h"
#include "pm/jpegcodec.h"
#include "shell/workfiles.h"
#include "swf/player.h"
#include "templates/templateformat.h"
#include "templates/templatestill.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace mm = moviemaker;

namespace {

// True when each of red, green and blue differs by at most `tolerance`; alpha is ignored. With the
// default 40, qRgb(230, 30, 30) against qRgb(200, 50, 10) differs by 30, 20 and 20 and counts as
// near.
bool near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Writes a JPEG of one flat colour, so any pixel sampled from wherever the movie draws it should
// come out near that colour after JPEG loss.
void writeJpeg(const QString& path, QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // ASSERT inside a void helper returns only from the helper, so a failed write shows up in the
    // caller later, as a missing or wrongly coloured picture.
    ASSERT_TRUE(pm::writeJpegFile(image, path));
}

// A player on `bytes` saved as "movie.swf" in `folder`, collecting warnings.
struct Played {
    // The movie is loaded from a file, so the picture files it asks for are the ones the test
    // writes into the same folder.
    swf::Player player;
    QStringList warnings;
    // Filled by the handler that load installs; a test may replace that handler but then has to
    // push into this list itself.
    std::vector<std::pair<int, QString>> commands;  // (0-based frame, command)

    // The handlers are set before loadFile, so warnings and commands raised while loading are
    // caught too. Returns false if the bytes cannot be written or the player rejects the file.
    bool load(const QString& folder, const QByteArray& bytes) {
        const QString path = folder + "/movie.swf";
        if (!mm::WriteFileBytes(path, bytes)) return false;
        player.setWarningHandler([this](const QString& w) { warnings << w; });
        player.setFsCommandHandler([this](const QString& c, const QString&) {
            // currentFrame() is one-based, as show's frame + 1 implies, so subtracting 1 records
            // the same 0-based number show was given: a command raised by show(3) is stored as
            // frame 3.
            commands.push_back({player.currentFrame() - 1, c});
        });
        return player.loadFile(path).ok();
    }
    // Shows frame `frame` (0-based), as the album maker's FrameNum does.
    void show(int frame) { player.gotoFrame(frame + 1); }
    // Defaults to the full stage size; tests that check other shapes, such as the crop movie, pass
    // their own size.
    QImage picture(QSize size = {mm::kStageWidth, mm::kStageHeight}) const {
        return player.renderImage(size, swf::Quality::High);
    }
};

// Columns of `image` in rows [top, bottom) holding a pixel near `colour`.
std::pair<int, int> columnsOf(const QImage& image, QRgb colour, int top, int bottom) {
    // Starting at (width, -1) means a colour found nowhere returns maxX < 0, which callers use as
    // "nothing drawn". Rows past the image's bottom are skipped.
    int minX = image.width(), maxX = -1;
    for (int y = top; y < bottom && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixel(x, y), colour, 70)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    return {minX, maxX};
}

// Five hues far enough apart that `near` with tolerance 40 never confuses two of them, so a
// sampled pixel names exactly one pool photo.
const QRgb kPhotoColours[] = {qRgb(230, 30, 30), qRgb(30, 200, 40), qRgb(30, 40, 220), qRgb(240, 220, 30),
                              qRgb(30, 210, 220)};
// The same colour as the "0xFF00FF" the tests set as LRC_geciyanse, so lyric pixels can be found
// with columnsOf.
const QRgb kLyricColour = qRgb(255, 0, 255);

}  // namespace

// Every effects movie, stepped through one pass with five distinct photos:
// each photo shows at its frame, the requests come at the group changes with
// the group's photo count, and the lyric line is drawn as set.
TEST(EffectsMovies, ShowDealtPhotosAskAtGroupChangesAndDrawTheLyric) {
    for (const mm::EffectsDesign& design : mm::StandardDesigns()) {
        SCOPED_TRACE(design.name.toStdString());
        const mm::EffectsMovie movie = mm::BuildEffectsMovie(design);
        QTemporaryDir dir;
        QStringList pool;
        // Pool photo i has colour kPhotoColours[i]; the index into the pool is also the index into
        // the colour table.
        for (int i = 0; i < 5; ++i) {
            pool << dir.filePath(QStringLiteral("pool/%1.jpg").arg(i));
            QDir().mkpath(dir.filePath("pool"));
            writeJpeg(pool.last(), {mm::kPictureWidth, mm::kPictureHeight}, kPhotoColours[i]);
        }
        // The host: stage picture file k gets the next photo in turn.
        int cursor = -1;
        // Maps stage picture number to the pool index currently copied there; numbers not dealt
        // again keep their old photo.
        std::map<int, int> pictureToPhoto;
        // Round-robin dealing: with a first group of 3 and then "tupian=2", pictures 1 to 3 get
        // pool 0, 1, 2, then pictures 1 and 2 get 3 and 4, and the next photo dealt is 0 again.
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        const auto deal = [&](int count) {
            for (int k = 1; k <= count; ++k) {
                cursor = (cursor + 1) % 5;
                const QString target = dir.filePath(album::workfiles::stagePictureName(k));
                QFile::remove(target);
                QFile::copy(pool[cursor], target);
                pictureToPhoto[k] = cursor;
            }
        };
        // The first group is dealt before loading, because the movie asks only at each group
        // change after the first.
        deal(movie.groups.first().photoCount);
        // Snapshot per group: groupPhotos[g - 1] is the picture-to-photo map in force while group
        // g shows.
        std::vector<std::map<int, int>> groupPhotos{pictureToPhoto};

        Played played;
        ASSERT_TRUE(played.load(dir.path(), movie.swf));
        ASSERT_EQ(played.player.totalFrames(), design.totalFrames);
        // Replaces the handler from load, so it records commands itself as well. mid(7) skips
        // "tupian=" to read the count, and each request adds the new group's snapshot.
        played.player.setFsCommandHandler([&](const QString& command, const QString&) {
            played.commands.push_back({played.player.currentFrame() - 1, command});
            if (command.startsWith("tupian=")) {
                deal(command.mid(7).toInt());
                groupPhotos.push_back(pictureToPhoto);
            }
        });
        // The lyric style is set before the first frame, so the line is already drawn at the first
        // shown photo.
        played.player.setVariable("LRC_geci", QStringLiteral("歌词测试 Lyric"));
        played.player.setVariable("LRC_geciyanse", "0xFF00FF");
        played.player.setVariable("LRC_ju_zuozhongyou", "left");
        played.player.setVariable("LRC_gecidaxiao", "16");

        // Shows keyed by frame, so stepping through frames can find which photo should be visible.
        std::map<int, const mm::PhotoShow*> showAt;
        for (const mm::PhotoShow& s : movie.shows) showAt[s.frame] = &s;
        int checked = 0;
        // Every frame is shown in order, not only those with a show, so each group request reaches
        // the handler and deals its photos before that group's shows are checked.
        for (int f = 0; f < design.totalFrames; ++f) {
            played.show(f);
            const auto it = showAt.find(f);
            if (it == showAt.end()) continue;
            const mm::PhotoShow& s = *it->second;
            // s.group is one-based; this fails if a show comes before the request that should have
            // dealt its group.
            ASSERT_LT(static_cast<std::size_t>(s.group - 1), groupPhotos.size()) << "frame " << f;
            // Expected colour traced through group snapshot, then picture number, then pool index;
            // at() throws if that picture was never dealt in the group.
            const QRgb expected = kPhotoColours[groupPhotos[static_cast<std::size_t>(s.group - 1)].at(s.picture)];
            const QImage image = played.picture();
            // Where the picture lies: the middle of the stage, or of its place in a collage.
            const QPoint middle = s.box.center().toPoint();
            // One pixel at the box centre suffices because every pool photo is a single flat
            // colour.
            EXPECT_TRUE(near(image.pixel(middle), expected))
                << "frame " << f << ": group " << s.group << " picture " << s.picture << " shows " << std::hex
                << image.pixel(middle) << " instead of " << expected;
            // The lyric is checked once, on the first shown photo. Rows 248 to 287 form the band
            // near the stage bottom where the line is drawn.
            if (checked++ == 0) {
                const auto [minX, maxX] = columnsOf(image, kLyricColour, 248, 288);
                EXPECT_GE(maxX, 0) << "the lyric line is drawn in its colour";
                EXPECT_LT(minX, 30) << "left-aligned from LRC_x";
            }
        }
        // Equal only if every show's frame fell within 0 to totalFrames - 1 and was reached by the
        // loop.
        EXPECT_EQ(checked, static_cast<int>(movie.shows.size()));

        // The requests: one per group after the first, at the frame where the
        // previous group ends, asking for the group's photo count.
        std::vector<std::pair<int, QString>> expected;
        // For groups ending at 30 and 60 with photo counts 3 and 2, the only expected entry is
        // (30, "tupian=2"); the first group is never requested.
        for (qsizetype g = 1; g < movie.groups.size(); ++g)
            expected.push_back(
                {movie.groups[g - 1].endFrame, QStringLiteral("tupian=%1").arg(movie.groups[g].photoCount)});
        EXPECT_EQ(played.commands, expected);
        // The last group ends at the movie's end, so no request is made after the final frame.
        EXPECT_EQ(movie.groups.last().endFrame, design.totalFrames);
        // With every picture file present, any warning at all fails the design.
        EXPECT_TRUE(played.warnings.isEmpty()) << played.warnings.join('\n').toStdString();
    }
}

TEST(EffectsMovies, LyricFollowsAlignmentAndClearsWithItsField) {
    const mm::EffectsMovie movie = mm::BuildEffectsMovie(mm::StandardDesigns().front());
    QTemporaryDir dir;
    Played played;
    ASSERT_TRUE(played.load(dir.path(), movie.swf));
    played.player.setVariable("LRC_geci", QStringLiteral("右边的歌词 right"));
    played.player.setVariable("LRC_geciyanse", "0xFF00FF");
    played.player.setVariable("LRC_ju_zuozhongyou", "right");
    played.player.setVariable("LRC_gecidaxiao", "18");
    played.player.setVariable("LRC_biaozhuen_cuti", "true");
    // A few frames are stepped first so the field is built from the variables before it is
    // measured.
    for (int f = 0; f < 5; ++f) played.show(f);
    auto [minX, maxX] = columnsOf(played.picture(), kLyricColour, 248, 288);
    // Right alignment: the drawn span starts past x = 150 and reaches beyond x = 320.
    EXPECT_GT(maxX, 320);
    EXPECT_GT(minX, 150);

    // The new alignment is picked up on the next frame shown, since the field is rebuilt from the
    // variables each frame.
    played.player.setVariable("LRC_ju_zuozhongyou", "center");
    played.show(5);
    std::tie(minX, maxX) = columnsOf(played.picture(), kLyricColour, 248, 288);
    // Centre alignment puts the span's midpoint within 12 pixels of x = 176, the stage centre
    // column the other tests sample.
    EXPECT_NEAR((minX + maxX) / 2.0, 176, 12);

    // The line drawn is the field "lrc_txt1", made from LRC_geci every frame.
    EXPECT_TRUE(played.player.getVariable("lrc_txt1").contains(QStringLiteral("右边的歌词")));
    // After emptying LRC_geci, one more frame must be shown before the picture reflects it; second
    // < 0 means no lyric-coloured pixel remains.
    played.player.setVariable("LRC_geci", "");
    played.show(6);
    EXPECT_LT(columnsOf(played.picture(), kLyricColour, 248, 288).second, 0) << "an empty line draws nothing";
}

// A lyric line is text: "<", "&" and quotes in it are drawn, not read as the
// markup of the movies' HTML text field. Measured by the drawn width: "<b>&"
// read as markup would draw a bold "&" alone, narrower than "b&".
TEST(LyricMovies, LineIsShownAsWritten) {
    // Both movies draw the lyric line, so the same markup cases are run against each.
    const std::pair<const char*, QByteArray> movies[] = {
        {"effects", mm::BuildEffectsMovie(mm::StandardDesigns().front()).swf},
        {"lyric preview", mm::LyricPreviewMovie()},
    };
    for (const auto& [name, swf] : movies) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        Played played;
        ASSERT_TRUE(played.load(dir.path(), swf));
        played.player.setVariable("LRC_geciyanse", "0xFF00FF");
        played.player.setVariable("LRC_gecidaxiao", "20");
        // The frame counter wraps with the modulo so every measurement shows a new, valid frame
        // and the field is rebuilt for the new line.
        int frame = 0;
        const auto widthOf = [&](const QString& line) {
            played.player.setVariable("LRC_geci", line);
            played.show(frame++ % played.player.totalFrames());
            const auto [minX, maxX] = columnsOf(played.picture(), kLyricColour, 240, 288);
            // Inclusive pixel span of the drawn line, or 0 when nothing is drawn.
            return maxX < 0 ? 0 : maxX - minX + 1;
        };
        // The margins of 4 and 20 pixels keep small differences in glyph rendering from passing
        // the check by accident.
        EXPECT_GT(widthOf("<b>&"), widthOf("b&") + 4);
        EXPECT_GT(widthOf("&lt;"), widthOf("&l") + 4) << "an entity written in a lyric stays as written";
        EXPECT_GT(widthOf("a<i>b</i>c"), widthOf("abc") + 20);
        // Quotes are drawn as quotes: a little wider than the word alone, far
        // narrower than entity text would be.
        const int quoted = widthOf("\"hi\""), bare = widthOf("hi");
        // A quoted word must be wider than the bare word but not so much wider that the quotes
        // were drawn as longer entity text.
        EXPECT_GT(quoted, bare + 2);
        EXPECT_LT(quoted, bare + 40);
        EXPECT_GT(widthOf("12345"), 0) << "plain lines still drawn in the style's colour";
        // The effects movie asks for picture files this test does not write.
        const QStringList others = played.warnings.filter(QRegularExpression("^(?!loadMovie: 无法读取文件)"));
        EXPECT_TRUE(others.isEmpty()) << others.join('\n').toStdString();
    }
}

// zpjj.jpg is the one picture file the crop movie reads; here it is a 300 by 400 portrait photo.
TEST(ShippedMovies, CropMovieFillsTheStageAndReportsWhenLoaded) {
    QTemporaryDir dir;
    const QRgb orange = qRgb(240, 140, 20);
    writeJpeg(dir.filePath("zpjj.jpg"), {300, 400}, orange);
    Played played;
    ASSERT_TRUE(played.load(dir.path(), mm::CropMovie()));
    // Ticks until the first command arrives, at most 10 times, so the count below shows how long
    // the report takes.
    for (int i = 0; i < 10 && played.commands.empty(); ++i) played.player.tick();
    ASSERT_EQ(played.commands.size(), 1u);
    EXPECT_EQ(played.commands.front().second, "wan_cheng");
    // Rendered at 313 by 354, with four points 3 pixels in from the corners and the centre all
    // orange, so the photo covers the whole area.
    const QImage image = played.picture({313, 354});
    for (const QPoint p : {QPoint(3, 3), QPoint(309, 3), QPoint(3, 350), QPoint(309, 350), QPoint(156, 177)})
        EXPECT_TRUE(near(image.pixel(p), orange)) << p.x() << "," << p.y();
    // Ten more ticks must not send the command again.
    for (int i = 0; i < 10; ++i) played.player.tick();
    EXPECT_EQ(played.commands.size(), 1u) << "reported once";

    // Without a picture there is nothing to report.
    QTemporaryDir empty;
    // The folder is empty, with no zpjj.jpg in it.
    Played missing;
    ASSERT_TRUE(missing.load(empty.path(), mm::CropMovie()));
    for (int i = 0; i < 10; ++i) missing.player.tick();
    EXPECT_TRUE(missing.commands.empty());
}

TEST(ShippedMovies, BrowseMovieFitsThePhotoToTheStage) {
    QTemporaryDir dir;
    const QRgb green = qRgb(40, 200, 60);
    // A 2:1 landscape photo, wider in shape than the stage.
    writeJpeg(dir.filePath("zpjj.jpg"), {800, 400}, green);
    Played played;
    ASSERT_TRUE(played.load(dir.path(), mm::BrowseMovie()));
    for (int i = 0; i < 4; ++i) played.player.tick();
    const QImage image = played.picture();
    // For a 352 by 288 stage, fitting 800 by 400 to full width gives 352 by 176, leaving bands of
    // 56 rows above and below, which y = 20 and y = 270 fall in.
    EXPECT_TRUE(near(image.pixel(176, 144), green));
    EXPECT_TRUE(near(image.pixel(3, 144), green)) << "full width";
    EXPECT_TRUE(near(image.pixel(348, 144), green)) << "full width";
    EXPECT_TRUE(near(image.pixel(176, 20), qRgb(0, 0, 0))) << "letterboxed above";
    EXPECT_TRUE(near(image.pixel(176, 270), qRgb(0, 0, 0))) << "letterboxed below";
}

TEST(ShippedMovies, LyricPreviewDrawsTheLineWithItsStyle) {
    QTemporaryDir dir;
    Played played;
    ASSERT_TRUE(played.load(dir.path(), mm::LyricPreviewMovie()));
    played.player.setVariable("LRC_geci", QStringLiteral("这里显示歌词内容"));
    played.player.setVariable("LRC_geciyanse", "0xFF00FF");
    played.player.setVariable("LRC_ju_zuozhongyou", "left");
    // RedrawMovie: to the last frame, then back to the first.
    played.show(played.player.totalFrames() - 1);
    // Going to the last frame and then back to the first redraws the line with the newly set
    // style.
    played.show(0);
    const auto [minX, maxX] = columnsOf(played.picture(), kLyricColour, 248, 288);
    EXPECT_GE(maxX, 0);
    EXPECT_LT(minX, 30);

    // Before any style is set the line is drawn centred in white.
    Played plain;
    ASSERT_TRUE(plain.load(dir.path(), mm::LyricPreviewMovie()));
    plain.player.setVariable("LRC_geci", QStringLiteral("这里显示歌词内容"));
    plain.show(0);
    const auto [left, right] = columnsOf(plain.picture(), qRgb(255, 255, 255), 248, 288);
    // White pixels centred within 12 pixels of x = 176.
    EXPECT_NEAR((left + right) / 2.0, 176, 12);
    EXPECT_TRUE(plain.warnings.isEmpty()) << plain.warnings.join('\n').toStdString();
}

TEST(OutroMovies, ShowThePictureAndBothTexts) {
    for (const mm::OutroDesign& design : mm::StandardOutros()) {
        SCOPED_TRACE(design.name.toStdString());
        QTemporaryDir dir;
        const QRgb blue = qRgb(40, 90, 220);
        // pwtp.jpg is the background picture the outro reads, sized to the full 352 by 288 stage.
        writeJpeg(dir.filePath("pwtp.jpg"), {352, 288}, blue);
        // Each text file holds "name=value" with CRLF line ends; the first carries two lines.
        ASSERT_TRUE(
            mm::WriteFileBytes(dir.filePath("txt_1.txt"), QStringLiteral("txt1=第一行\r\n第二行\r\n").toUtf8()));
        ASSERT_TRUE(mm::WriteFileBytes(dir.filePath("txt_2.txt"), QStringLiteral("txt2=谢谢观看\r\n").toUtf8()));
        Played played;
        ASSERT_TRUE(played.load(dir.path(), mm::BuildOutroMovie(design)));
        ASSERT_EQ(played.player.totalFrames(), design.totalFrames);
        // After four frames the background is checked low on the stage at (176, 230), away from
        // where the texts are checked.
        for (int f = 0; f < 4; ++f) played.show(f);
        EXPECT_TRUE(near(played.picture().pixel(176, 230), blue, 50)) << "the album's last frame as background";
        for (int f = 4; f < design.totalFrames; ++f) played.show(f);
        // The variables are read from the files and begin with the first line of each.
        EXPECT_TRUE(played.player.getVariable("txt1").startsWith(QStringLiteral("第一行")));
        EXPECT_TRUE(played.player.getVariable("txt2").startsWith(QStringLiteral("谢谢观看")));

        // The texts are drawn: compare with the same movie without text files.
        const QImage withTexts = played.picture();
        // Same movie and background but no text files, stepped through every frame, so any
        // difference from it comes from the texts.
        QTemporaryDir bare;
        QFile::copy(dir.filePath("pwtp.jpg"), bare.filePath("pwtp.jpg"));
        Played without;
        ASSERT_TRUE(without.load(bare.path(), mm::BuildOutroMovie(design)));
        for (int f = 0; f < design.totalFrames; ++f) without.show(f);
        const QImage plain = without.picture();
        int changedInFirst = 0, changedInSecond = 0;
        // Pixels that differ by more than 60 in any channel are counted, across columns 40 to 311,
        // as upper (rows above 150) or lower, one count per text.
        for (int y = 0; y < 288; ++y)
            for (int x = 40; x < 312; ++x)
                if (!near(withTexts.pixel(x, y), plain.pixel(x, y), 60)) (y < 150 ? changedInFirst : changedInSecond)++;
        EXPECT_GT(changedInFirst, 40) << "first text";
        EXPECT_GT(changedInSecond, 20) << "second text";
        EXPECT_TRUE(played.warnings.isEmpty()) << played.warnings.join('\n').toStdString();
    }
}

TEST(ShippedMovies, PlayThroughAllTheirFramesWithoutWarnings) {
    const std::pair<const char*, QByteArray> movies[] = {
        {"welcome", mm::WelcomeMovie()},  {"empty slot", mm::EmptySlotMovie()},
        {"browse", mm::BrowseMovie()},    {"crop", mm::CropMovie()},
        {"no outro", mm::NoOutroMovie()}, {"lyric preview", mm::LyricPreviewMovie()},
    };
    // Each movie gets a fresh folder with a small zpjj.jpg for those that load one.
    for (const auto& [name, bytes] : movies) {
        QTemporaryDir dir;
        writeJpeg(dir.filePath("zpjj.jpg"), {200, 100}, qRgb(1, 2, 3));
        Played played;
        ASSERT_TRUE(played.load(dir.path(), bytes)) << name;
        // At least 60 ticks, so short movies loop and anything done on looping is also played.
        const int frames = std::max(played.player.totalFrames(), 60);
        for (int i = 0; i < frames; ++i) played.player.tick();
        EXPECT_TRUE(played.warnings.isEmpty()) << name << ": " << played.warnings.join('\n').toStdString();
        EXPECT_FALSE(played.picture().isNull()) << name;
    }
}

namespace {

using testing_support::letterContrast;

// Yellow ink: strong red and green with little blue. The white photo fails on blue, so only letter
// pixels count.
bool yellowInk(QRgb p) { return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) < 110; }

}  // namespace

// A yellow line over a white photo: with the outline (the default) its
// letters stand out from what surrounds them; without it they hardly do.
TEST(LyricMovies, OutlineKeepsALineLegibleOnWhite) {
    // The first show's frame is where the first photo is fully shown, so the line is measured over
    // it.
    const mm::EffectsMovie movie = mm::BuildEffectsMovie(mm::StandardDesigns().front());
    const int shownAt = movie.shows.front().frame;
    // An empty optional leaves LRC_miaobian unset, to test the outline's default.
    const auto drawn = [&](std::optional<bool> outline) {
        QTemporaryDir dir;
        // Every first-group picture is pure white, so the background behind the line is white.
        for (int k = 1; k <= movie.groups.first().photoCount; ++k)
            writeJpeg(dir.filePath(album::workfiles::stagePictureName(k)), {mm::kStageWidth, mm::kStageHeight},
                      qRgb(255, 255, 255));
        Played played;
        EXPECT_TRUE(played.load(dir.path(), movie.swf));
        played.player.setVariable("LRC_geci", QStringLiteral("HELLO 歌词"));
        played.player.setVariable("LRC_geciyanse", "0xFFFF00");
        played.player.setVariable("LRC_gecidaxiao", "22");
        played.player.setVariable("LRC_biaozhuen_cuti", "true");
        // LRC_y = 130 moves the line up onto the photo, into the area measured below.
        played.player.setVariable("LRC_y", "130");
        if (outline) played.player.setVariable("LRC_miaobian", *outline ? "true" : "false");
        for (int f = 0; f <= shownAt; ++f) played.show(f);
        EXPECT_TRUE(played.warnings.isEmpty()) << played.warnings.join('\n').toStdString();
        return played.picture();
    };
    // The line's area, on the white photo.
    const QRect area(110, 128, 132, 40);
    const QImage without = drawn(false);
    // Two opposite corners confirm the measured area lies on the white photo, not on the stage
    // border.
    for (const QPoint corner : {area.topLeft(), area.bottomRight()})
        ASSERT_GT(qGray(without.pixel(corner)), 235) << "the line's area lies on the white photo";
    // letterContrast is computed with yellowInk picking out the letters; without the outline it is
    // expected to stay below 1.5.
    const double plain = letterContrast(without, area, yellowInk);
    EXPECT_GT(plain, 0) << "the letters are drawn";
    EXPECT_LT(plain, 1.5) << "yellow on white is hard to read";
    // Both unset and explicitly on must reach 4.5.
    for (const std::optional<bool> outline : {std::optional<bool>{}, std::optional<bool>{true}}) {
        const double outlined = letterContrast(drawn(outline), area, yellowInk);
        EXPECT_GE(outlined, 4.5) << (outline ? "outline on" : "outline by default");
    }
}

// The template chooser's still of a design: a frame of its effects movie with
// sample photos, kept in the cache; an image beside the template wins.
TEST(TemplateStills, DrawnFromTheEffectsMovieOrTakenFromBeside) {
    QTemporaryDir dir, cache;
    // XDG_CACHE_HOME points at a temporary folder so the stills cache is written there; the old
    // value is restored at the end.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    const mm::EffectsMovie movie = mm::BuildEffectsMovie(mm::StandardDesigns().front());
    const QByteArray video(4096, 'v');
    // Same layout as installed templates: video bytes, then the effects movie, then a trailer
    // built from their sizes and groups.
    const auto trailer = album::templateformat::BuildTemplateTrailer(video.size(), movie.swf.size(), movie.groups);
    ASSERT_TRUE(trailer.ok());
    const QString path = dir.filePath(QStringLiteral("设计.avi"));
    ASSERT_TRUE(mm::WriteFileBytes(path, video + movie.swf + *trailer));

    // Without an image beside it, the still is drawn from the movie and returned at exactly the
    // requested 176 by 144.
    const QImage still = album::TemplateStill(path, {176, 144});
    ASSERT_FALSE(still.isNull());
    EXPECT_EQ(still.size(), QSize(176, 144));
    // The sample photos are in: several strong hues.
    std::set<int> hues;
    // Every 4th pixel in each direction; saturated, bright pixels go into 20-degree hue bins, and
    // at least three bins means several sample photos are showing.
    for (int y = 0; y < still.height(); y += 4)
        for (int x = 0; x < still.width(); x += 4) {
            const QColor c = still.pixelColor(x, y);
            if (c.hsvSaturation() > 80 && c.value() > 80) hues.insert(c.hsvHue() / 20);
        }
    EXPECT_GE(hues.size(), 3u);
    // Exactly one file in the cache after drawing one still.
    EXPECT_EQ(QDir(cache.filePath("Pelmaro/stills")).entryList(QDir::Files).size(), 1) << "kept for next time";
    // A template that does not exist gives a null image.
    EXPECT_TRUE(album::TemplateStill(dir.filePath("none.avi"), {176, 144}).isNull());

    QImage red(100, 50, QImage::Format_RGB32);
    red.fill(qRgb(220, 0, 0));
    // A PNG with the template's base name next to it takes precedence over drawing.
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("设计.png"))));
    const QImage beside = album::TemplateStill(path, {176, 144});
    // The image is fitted keeping its shape: 100 by 50 into 176 by 144 scales by min(1.76, 2.88) =
    // 1.76, giving 176 by 88.
    EXPECT_EQ(beside.size(), QSize(176, 88));
    EXPECT_TRUE(near(beside.pixel(88, 44), qRgb(220, 0, 0), 10));
    // An empty saved value is treated as unset and removed.
    if (oldCache.isEmpty()) qunsetenv("XDG_CACHE_HOME");
    else qputenv("XDG_CACHE_HOME", oldCache);
}

// The title layer of every design: hidden until the host gives it a strength,
// the opening title's lines over the lower part of the photo (a line break
// makes two lines), and the closing card darkening the whole stage under the
// texts.
TEST(TitleLayer, OpeningTitleAndClosingCardShowTheAlbumsTexts) {
    // Bounding box of pixels near white in the titled picture but not in the base; the grey photos
    // keep white out of the base.
    const auto written = [](const QImage& titled, const QImage& base) {
        QRect box;
        for (int y = 0; y < titled.height(); ++y)
            for (int x = 0; x < titled.width(); ++x) {
                const auto white = [](QRgb p) { return std::min({qRed(p), qGreen(p), qBlue(p)}) > 225; };
                if (white(titled.pixel(x, y)) && !white(base.pixel(x, y))) box |= QRect(x, y, 1, 1);
            }
        return box;
    };
    // Mean grey over the rectangle, with both edges included.
    const auto meanGrey = [](const QImage& image, const QRect& area) {
        double sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) sum += qGray(image.pixel(x, y));
        return sum / (area.width() * area.height());
    };
    for (const mm::EffectsDesign& design : mm::StandardDesigns()) {
        SCOPED_TRACE(design.name.toStdString());
        const mm::EffectsMovie movie = mm::BuildEffectsMovie(design);
        QTemporaryDir dir;
        // Flat grey pictures, qRgb(110, 120, 130), for the first group, so white text stands out
        // and the card's darkening is measurable.
        for (int k = 1; k <= movie.groups.first().photoCount; ++k)
            writeJpeg(dir.filePath(album::workfiles::stagePictureName(k)), {mm::kStageWidth, mm::kStageHeight},
                      qRgb(110, 120, 130));
        const int shownAt = movie.shows.front().frame;
        // Each picture from a fresh player stepped to the photo's rest, so
        // that everything else on the stage is as in the others.
        QStringList warnings;
        // A fresh player per picture, stepped to the same frame, so only the title variables
        // differ from the base.
        const auto drawn = [&](std::optional<QString> title, const QString& opening, const QString& closing) {
            Played played;
            EXPECT_TRUE(played.load(dir.path(), movie.swf));
            if (title) {
                played.player.setVariable(album::TitleVariable, *title);
                played.player.setVariable(album::SubtitleVariable, QStringLiteral("二〇一二年夏"));
                played.player.setVariable(album::OpeningTitleVariable, opening);
                played.player.setVariable(album::ClosingCardVariable, closing);
            }
            for (int f = 0; f <= shownAt; ++f) played.show(f);
            warnings += played.warnings;
            return played.picture();
        };
        // No title variables at all: the reference picture.
        const QImage base = drawn(std::nullopt, QString(), QString());
        // Setting both strengths to "0" must give a picture identical to the base.
        EXPECT_EQ(drawn(QStringLiteral("我们的夏天"), "0", "0"), base) << "hidden at 0";

        // A long line written without a break, the same text twice over.
        const QImage oneLine = drawn(QStringLiteral("我们的夏天我们的夏天"), "100", "0");
        const QRect single = written(oneLine, base);
        ASSERT_FALSE(single.isEmpty()) << "the title is written";
        EXPECT_GT(single.top(), mm::kStageHeight / 2) << "over the lower part of the photo";
        // The same text with a line break must be taller by over 15 pixels and narrower by over
        // 40.
        const QRect twoLines = written(drawn(QStringLiteral("我们的夏天\n我们的夏天"), "100", "0"), base);
        EXPECT_GT(twoLines.height(), single.height() + 15) << "a line break starts a second line";
        EXPECT_LT(twoLines.width(), single.width() - 40) << "each line half as long";

        // Closing card at full strength, opening title off.
        const QImage card = drawn(QStringLiteral("我们的夏天"), "0", "100");
        const QRect onCard = written(card, base);
        ASSERT_FALSE(onCard.isEmpty()) << "the card shows the title";
        // The card text sits higher than the opening title, above mid-stage.
        EXPECT_LT(onCard.top(), mm::kStageHeight / 2) << "in the middle of the stage";
        const QRect corner(0, 0, 40, 30);
        // The 40 by 30 corner holds no text, so darkening there by over 40 percent shows the card
        // covers the whole stage.
        EXPECT_LT(meanGrey(card, corner), meanGrey(base, corner) * 0.6) << "the card darkens the stage";
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }
}
