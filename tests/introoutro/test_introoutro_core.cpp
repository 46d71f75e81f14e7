// The album side of the intro and the outro: measuring and choosing the
// intro, importing outro templates into the work folder, the outro texts as
// the outro movie reads them, and the outro start in preview and production.

#include "introoutrofixtures.h"

#include "introoutro/ending.h"
#include "introoutro/introoutro.h"
#include "introoutro/titles.h"
#include "pm/jpegcodec.h"
#include "shell/workfiles.h"
#include "swf/hostfiles.h"
#include "tempdirs.h"
#include "templates/templateformat.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using namespace album;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

class IntroOutroCore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        // The trailing slash matters because work() appends names straight onto workDir.
        state_.workDir = root_.filePath("qorvix_1") + u'/';
        // Imports write their copies and texts into these subfolders, so they must exist before
        // any test step runs.
        for (const QString& sub : workfiles::subFolders()) ASSERT_TRUE(QDir().mkpath(state_.workDir + sub));
    }
    QString work(const QString& name) const { return state_.workDir + name; }
    QString source(const QString& name) const { return root_.filePath(name); }

    QTemporaryDir root_;
    AlbumState state_;
};

// ---- the ending without an outro ----------------------------------------------

// The fade of the album's last two seconds: full until they begin, then down
// in a straight line to black and silence at the end and after it.
TEST(EndingFade, GainFallsOverTheLastTwoSeconds) {
    const struct {
        double secondsBeforeEnd;
        double gain;
    } times[] = {{10, 1}, {2.0, 1}, {1.5, 0.75}, {1.0, 0.5}, {0.04, 0.02}, {0, 0}, {-3, 0}, {std::nan(""), 0}};
    for (const auto& t : times) EXPECT_DOUBLE_EQ(EndingFadeGain(t.secondsBeforeEnd), t.gain) << t.secondsBeforeEnd;
    // Frames: the last is black, the one 25 before it half, 50 before it whole.
    EXPECT_EQ(EndingFrameGain(0), 0.0);
    // With 25 frames 0.5 and 50 frames 1.0, the frame gain follows the same two-second line as the
    // seconds gain.
    EXPECT_DOUBLE_EQ(EndingFrameGain(25), 0.5);
    EXPECT_DOUBLE_EQ(EndingFrameGain(50), 1.0);
    EXPECT_EQ(EndingFrameGain(-1), 0.0);
}

// A picture faded toward black keeps its alpha and its shape of colours, in
// each of the layouts the preview and the production hand in.
TEST(EndingFade, PicturesDarkenTowardBlack) {
    // Covers formats with no alpha, with alpha, and with premultiplied alpha, so any per-format
    // branch in FadeToBlack is exercised.
    for (const QImage::Format format :
         {QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32}) {
        QImage picture(4, 2, format);
        picture.fill(QColor(200, 100, 40));
        // Half gain halves each channel: 200, 100, 40 become 100, 50, 20, with a tolerance of 1
        // for rounding.
        FadeToBlack(picture, 0.5);
        const QColor seen = picture.pixelColor(3, 1);
        EXPECT_NEAR(seen.red(), 100, 1) << format;
        EXPECT_NEAR(seen.green(), 50, 1) << format;
        EXPECT_NEAR(seen.blue(), 20, 1) << format;
        // Alpha stays opaque at 255 in every format, including the premultiplied one.
        EXPECT_EQ(seen.alpha(), 255) << format;
        FadeToBlack(picture, 0);
        EXPECT_EQ(picture.pixelColor(0, 0), QColor(0, 0, 0)) << format;
    }
}

// ---- titles --------------------------------------------------------------------

// The opening title comes in over the first half second and goes by the fifth;
// the closing card, without an outro only, comes in five seconds before the
// last frame and stays; where they meet the card wins; nothing shows without
// a text.
TEST(Titles, OpeningTitleAndClosingCardByFrame) {
    // An empty optional means the album has an outro, so no closing card is shown.
    const std::optional<long long> withOutro;
    const struct {
        bool hasText;
        long long frame;
        std::optional<long long> beforeLast;
        TitleShades shades;
    } cases[] = {
        {true, 0, withOutro, {1.0 / 12, 0}}, {true, 5, withOutro, {0.5, 0}},   {true, 11, withOutro, {1, 0}},
        {true, 100, withOutro, {1, 0}},      {true, 119, withOutro, {0.5, 0}}, {true, 125, withOutro, {0, 0}},
        {true, 4000, withOutro, {0, 0}},     {true, 4000, 500, {0, 0}},        {true, 4000, 125, {0, 0}},
        {true, 4000, 119, {0, 0.5}},         {true, 4000, 113, {0, 1}},        {true, 4000, 0, {0, 1}},
        {true, 60, 119, {0.5, 0.5}},         {true, 60, 50, {0, 1}},           {false, 60, withOutro, {0, 0}},
        {false, 4000, 10, {0, 0}},           {true, -1, withOutro, {0, 0}},
    };
    for (const auto& c : cases) {
        const TitleShades got = TitleShadesAt(c.hasText, c.frame, c.beforeLast);
        // A missing beforeLast prints as -1 in the failure message.
        EXPECT_NEAR(got.opening, c.shades.opening, 1e-9) << c.frame << " " << c.beforeLast.value_or(-1);
        EXPECT_NEAR(got.closing, c.shades.closing, 1e-9) << c.frame << " " << c.beforeLast.value_or(-1);
    }
}

// The movie gets both texts with their line breaks as "\n" (whatever the
// breaks typed) and the strengths in whole percent; blanks alone are no text.
TEST(Titles, VariablesForTheMovie) {
    // The outer spaces are trimmed, and both "\r\n" and a lone "\r" become "\n". Frame 5 gives an
    // opening of 0.5, which is sent as "50". With no closing card the last value is "0".
    const QList<FlashVariable> shown =
        TitleVariables(QStringLiteral(" 我们的夏天\r\n2012 "), QStringLiteral("青岛\r一家"), 5, std::nullopt);
    const QList<FlashVariable> expected = {{TitleVariable, QStringLiteral("我们的夏天\n2012")},
                                           {SubtitleVariable, QStringLiteral("青岛\n一家")},
                                           {OpeningTitleVariable, QStringLiteral("50")},
                                           {ClosingCardVariable, QStringLiteral("0")}};
    EXPECT_EQ(shown, expected);
    // Frame 60 with 0 frames left would give a full card, yet both strengths are "0": a
    // whitespace-only title and an empty subtitle count as no text.
    const QList<FlashVariable> blank = TitleVariables(QStringLiteral("  \n "), QString(), 60, 0);
    EXPECT_EQ(blank[2].value, QStringLiteral("0"));
    EXPECT_EQ(blank[3].value, QStringLiteral("0"));
}

// ---- intro -------------------------------------------------------------------

TEST(IntroFrames, WholeFramesOfTheLength) {
    struct Case {
        double seconds;
        int frames;
    } cases[] = {{0.0, 0}, {0.039, 0}, {0.04, 1}, {2.96, 74}, {3.0, 75}, {10.999, 274}, {-1.0, 0}};
    for (const Case& c : cases) EXPECT_EQ(FramesInSeconds(c.seconds), c.frames) << c.seconds;
}

TEST(IntroWait, EndsOnTheValueTheErrorOrTheBound) {
    int reads = 0;
    // The reader returns 0.0 twice, then 4.5 on the third read, and that value ends the wait. The
    // empty {} stands in for the pump callback.
    auto value = WaitForDuration(
        "a.mpg", [&] { return ++reads < 3 ? 0.0 : 4.5; }, [] { return QString(); }, {});
    ASSERT_TRUE(value.ok());
    EXPECT_DOUBLE_EQ(*value, 4.5);

    auto refused = WaitForDuration(
        "/x/broken.mpg", [] { return 0.0; }, [] { return QStringLiteral("bad data"); }, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains("/x/broken.mpg"));
    EXPECT_TRUE(refused.error().contains("bad data"));

    int pumps = 0;
    auto silent = WaitForDuration(
        "/x/silent.mpg", [] { return 0.0; }, [] { return QString(); }, [&] { ++pumps; }, 30);
    ASSERT_FALSE(silent.ok());
    EXPECT_TRUE(silent.error().contains("/x/silent.mpg"));
    EXPECT_GT(pumps, 0);
}

TEST_F(IntroOutroCore, IntroImportMeasuresWithTheMediaLibrary) {
    const QString movie = introfixtures::writeIntroMovie(source("开场.mpg"), 2);
    ASSERT_FALSE(movie.isEmpty());
    const IntroImport imported = ImportIntro(state_, movie, MediaFileProbe());
    ASSERT_TRUE(imported.imported) << imported.message.toStdString();
    // The shown name is the file's base name, without the extension.
    EXPECT_EQ(imported.name, QStringLiteral("开场"));
    EXPECT_EQ(state_.introMovie, movie);
    // Two seconds at 25 frames a second is 50 frames. The 48 to 52 range allows for the length the
    // media library measures.
    EXPECT_GE(state_.introFrames, 48);
    EXPECT_LE(state_.introFrames, 52);

    ClearIntro(state_);
    EXPECT_TRUE(state_.introMovie.isEmpty());
    EXPECT_EQ(state_.introFrames, 0);
}

TEST_F(IntroOutroCore, AnIntroThatCannotBeOpenedChangesNothing) {
    // Values set in advance, so the test can show that a failed import leaves them untouched.
    state_.introMovie = QStringLiteral("/earlier/intro.mpg");
    state_.introFrames = 120;
    const QString notAMovie = source("notes.mpg");
    writeFile(notAMovie, "these are not pictures");
    // Two ways to fail: a file whose content is not a movie, and a file that does not exist. Each
    // message must name the file.
    for (const QString& path : {notAMovie, source("missing.mpg")}) {
        const IntroImport imported = ImportIntro(state_, path, MediaFileProbe());
        EXPECT_FALSE(imported.imported);
        EXPECT_TRUE(imported.message.contains(QFileInfo(path).fileName())) << imported.message.toStdString();
        EXPECT_FALSE(MeasureIntro(state_, path, MediaFileProbe()).ok());
        EXPECT_EQ(state_.introMovie, QStringLiteral("/earlier/intro.mpg"));
        EXPECT_EQ(state_.introFrames, 120);
    }
}

// ---- outro import ------------------------------------------------------------

TEST_F(IntroOutroCore, ValidOutroFillsBothCopiesTheTextsAndTheState) {
    // An outro of 150 frames whose outro starts at frame 7, matching the state checks below.
    const introfixtures::OutroFile outro = introfixtures::writeOutro(source("谢幕.mpg"), 150, 7);
    const OutroImport first = ImportOutro(state_, outro.path);
    ASSERT_EQ(first.ending, OutroImport::Ending::Imported) << first.message.toStdString();

    // The movie from Q to the end of the file, trailer included, twice.
    const QByteArray expected = readFile(outro.path).mid(outro.movieOffset);
    EXPECT_EQ(readFile(work(workfiles::outroMovieCopy(1))), expected);
    EXPECT_EQ(readFile(work(workfiles::outroMovieCopy(2))), expected);
    EXPECT_EQ(*ReadOutroText(state_.workDir, 1), DefaultOutroVerse());
    EXPECT_EQ(*ReadOutroText(state_.workDir, 2), DefaultOutroVerse());
    EXPECT_TRUE(HasValidOutro(state_));
    EXPECT_EQ(state_.outroMovie, outro.path);
    EXPECT_EQ(state_.outroStartFrame, 7);
    EXPECT_EQ(state_.outroFrameCount, 150);
    // A valid import writes the two movie copies and the two texts, but no settings file.
    EXPECT_FALSE(QFile::exists(work(workfiles::OutroSettings)));

    // Each import loads the other copy: 2, then 1.
    EXPECT_EQ(first.movie, work(workfiles::outroMovieCopy(2)));
    EXPECT_EQ(ImportOutro(state_, outro.path).movie, work(workfiles::outroMovieCopy(1)));
    // No ".part" files remain, so the copies pass through temporary parts that are renamed or
    // removed.
    EXPECT_EQ(QDir(work(workfiles::OutroDir)).entryList(QDir::Files).filter(".part"), QStringList());
}

TEST_F(IntroOutroCore, RefusedOutrosKeepTheEarlierOutroFiles) {
    const introfixtures::OutroFile earlier = introfixtures::writeOutro(source("earlier.mpg"), 150, 1);
    ASSERT_EQ(ImportOutro(state_, earlier.path).ending, OutroImport::Ending::Imported);
    const QByteArray earlierCopy = readFile(work(workfiles::outroMovieCopy(1)));
    // Custom words on text 1 must outlive every refused import below.
    ASSERT_TRUE(WriteOutroText(state_.workDir, 1, QStringLiteral("my own words")));

    QByteArray wrongNumber = *templateformat::BuildOutroTrailer(1, 150, 4096, 100);
    // Both strings are seven characters long, so the trailer keeps its length but its frame count
    // no longer parses as a number.
    wrongNumber.replace("z_s=150", "z_s=1x0");
    QByteArray foreign = *templateformat::BuildOutroTrailer(1, 150, 4096, 100);
    // Overwriting the marker makes the trailer look like another maker's, which gives Invalid
    // rather than Failed.
    foreign.replace(templateformat::ExpectedOutroMarker().toLatin1(), QByteArray(20, 'q'));
    struct Case {
        const char* name;
        QByteArray bytes;
        OutroImport::Ending ending;
    } cases[] = {
        {"short.mpg", QByteArray(999, 'v'), OutroImport::Ending::Failed},
        {"number.mpg", QByteArray(4096, 'v') + wrongNumber, OutroImport::Ending::Failed},
        {"foreign.mpg", QByteArray(4096, 'v') + foreign, OutroImport::Ending::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the state is kept to compare against after the refusal.
        AlbumState before = state_;
        writeFile(source(c.name), c.bytes);
        const OutroImport refused = ImportOutro(state_, source(c.name));
        EXPECT_EQ(refused.ending, c.ending);
        // Invalid clears the outro entirely, while Failed keeps the earlier movie and marker.
        if (c.ending == OutroImport::Ending::Invalid) {
            EXPECT_EQ(refused.message, kOutroInvalid);
            // No outro anywhere from now on: the dialog, preview and production agree.
            EXPECT_FALSE(HasValidOutro(state_));
            EXPECT_TRUE(state_.outroMovie.isEmpty());
        } else {
            EXPECT_TRUE(refused.message.contains(c.name)) << refused.message.toStdString();
            EXPECT_EQ(state_.outroMovie, before.outroMovie);
            EXPECT_EQ(state_.outroMarker, before.outroMarker);
        }
        // In both endings the frame count, the dialog toggle, both copies and the custom text stay
        // as they were, including in the Invalid case.
        EXPECT_EQ(state_.outroFrameCount, before.outroFrameCount);
        EXPECT_EQ(state_.dialogOutroToggle, before.dialogOutroToggle);
        EXPECT_EQ(readFile(work(workfiles::outroMovieCopy(1))), earlierCopy);
        EXPECT_EQ(readFile(work(workfiles::outroMovieCopy(2))), earlierCopy);
        EXPECT_EQ(*ReadOutroText(state_.workDir, 1), QStringLiteral("my own words"));
    }
}

TEST_F(IntroOutroCore, ACopyThatFailsErasesItsPartAndKeepsTheEarlierOutro) {
    const introfixtures::OutroFile earlier = introfixtures::writeOutro(source("earlier.mpg"), 150, 1);
    ASSERT_EQ(ImportOutro(state_, earlier.path).ending, OutroImport::Ending::Imported);
    const QByteArray earlierCopy = readFile(work(workfiles::outroMovieCopy(2)));
    const AlbumState before = state_;

    // The second copy's file lands on a full disk.
    const QString part = work(workfiles::outroMovieCopy(2)) + ".part";
    // The symlink sends the second copy's temporary part to /dev/full, so writing it fails for
    // lack of space.
    ASSERT_TRUE(QFile::link("/dev/full", part));
    const introfixtures::OutroFile next = introfixtures::writeOutro(source("next.mpg"), 90, 3);
    const OutroImport failed = ImportOutro(state_, next.path);
    EXPECT_EQ(failed.ending, OutroImport::Ending::Failed);
    EXPECT_TRUE(failed.message.contains(workfiles::outroMovieCopy(2))) << failed.message.toStdString();
    // The check covers both the target and the link itself, so the failed import must have removed
    // the symlink too.
    EXPECT_FALSE(QFileInfo::exists(part) || QFileInfo(part).isSymLink());
    EXPECT_FALSE(QFile::exists(work(workfiles::outroMovieCopy(1)) + ".part"));
    // Copy 1 also keeps the earlier bytes, so neither copy is replaced unless both copies are
    // written.
    EXPECT_EQ(readFile(work(workfiles::outroMovieCopy(1))), earlierCopy);
    EXPECT_EQ(readFile(work(workfiles::outroMovieCopy(2))), earlierCopy);
    EXPECT_EQ(state_.outroMovie, before.outroMovie);
    EXPECT_EQ(state_.outroFrameCount, before.outroFrameCount);
    EXPECT_EQ(state_.dialogOutroToggle, before.dialogOutroToggle);
}

// ---- outro texts -------------------------------------------------------------

TEST_F(IntroOutroCore, OutroTextsAreWrittenAsTheMovieReadsThemAndReadBack) {
    struct Case {
        const char* name;
        QString text;
        QByteArray file;  // empty: not checked byte for byte
    } cases[] = {
        {"two lines", QStringLiteral("第一行\n第二行"), QStringLiteral("txt1=第一行\r\n第二行\r\n").toUtf8()},
        {"empty", QString(), "txt1=\r\n"},
        {"URL characters", QStringLiteral("A&B + 100% %41"), "txt1=A%26B %2B 100%25 %2541\r\n"},
        {"blank last line", QStringLiteral("一\n"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteOutroText(state_.workDir, 1, c.text).ok());
        const QByteArray bytes = readFile(work(workfiles::OutroText1));
        // The blank-last-line case is not compared byte for byte, but it must still read back
        // exactly.
        if (!c.file.isEmpty()) {
            EXPECT_EQ(bytes, c.file);
        }
        EXPECT_EQ(*ReadOutroText(state_.workDir, 1), c.text);
        // What the outro movie (a SWF 8 movie) sees in its variable "txt1".
        const auto variables = swf::parseUrlVariables(bytes, 8);
        ASSERT_EQ(variables.size(), 1u);
        EXPECT_EQ(variables[0].first, QStringLiteral("txt1"));
        // The movie sees each "\n" as "\r\n", plus one "\r\n" at the end: "一\n" arrives as
        // "一\r\n\r\n".
        EXPECT_EQ(variables[0].second, QString(c.text).replace(u'\n', QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    ASSERT_TRUE(WriteOutroText(state_.workDir, 2, QStringLiteral("再见")).ok());
    // Text 2 uses the key "txt2" in its own file.
    EXPECT_EQ(readFile(work(workfiles::OutroText2)), QStringLiteral("txt2=再见\r\n").toUtf8());
    // Reading from a folder that does not exist gives an error and not an empty text.
    EXPECT_FALSE(ReadOutroText(state_.workDir + "missing/", 2).ok());
}

TEST(OutroVerse, TwoShortLines) {
    const QStringList lines = DefaultOutroVerse().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    // The shipped outros show text 1 at 18 px in a 320 px wide field.
    for (const QString& line : lines) EXPECT_LE(line.size() * 18, 320) << line.toStdString();
}

// ---- outro start ---------------------------------------------------------------

TEST_F(IntroOutroCore, OutroStartWritesThePictureAndLoadsTheOtherCopy) {
    QImage lastFrame(352, 288, QImage::Format_RGB32);
    lastFrame.fill(Qt::darkGreen);
    // Only a non-empty outroMovie is set, which is enough for the start to load a copy.
    state_.outroMovie = QStringLiteral("/outros/a.mpg");

    // The preview writes just the JPEG still, and its toggle loads copy 2 and then copy 1.
    const OutroStart preview = StartOutroPlayback(state_, lastFrame);
    EXPECT_TRUE(preview.pictureError.isEmpty()) << preview.pictureError.toStdString();
    EXPECT_EQ(preview.movie, work(workfiles::outroMovieCopy(2)));
    EXPECT_EQ(StartOutroPlayback(state_, lastFrame).movie, work(workfiles::outroMovieCopy(1)));
    EXPECT_FALSE(QFile::exists(work(workfiles::OutroStillBitmap)));
    auto picture = pm::decodeJpegFile(work(workfiles::OutroStillJpeg));
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture->size(), lastFrame.size());

    // Production keeps its own toggle and the BMP.
    const OutroStart production = BeginOutro(state_, lastFrame);
    EXPECT_EQ(production.movie, work(workfiles::outroMovieCopy(2)));
    EXPECT_TRUE(QFile::exists(work(workfiles::OutroStillBitmap)));
    EXPECT_EQ(state_.previewOutroToggle, 1);

    // Without an outro the picture is still written, but nothing is loaded.
    state_.outroMovie.clear();
    // With outroMovie cleared the still is still written but no movie is returned, and the
    // production toggle reads 2 afterwards.
    EXPECT_TRUE(BeginOutro(state_, lastFrame).movie.isEmpty());
    EXPECT_EQ(state_.outroMovieToggle, 2);
}

}  // namespace
