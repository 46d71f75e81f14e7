// Albums made by the album maker's command line with the real conversion
// library: every format and TV standard checked by the standard tools and
// by the colours of the photos in the decoded frames; the command's refusals;
// and Ctrl-C in the middle of a production.

#include "chinesetext.h"
#include "introoutro/ending.h"
#include "introoutro/introoutro.h"
#include "lettercontrast.h"
#include "lyrics/lyricstyle.h"
#include "mclsession.h"
#include "messagecatcher.h"
#include "movies.h"
#include "photofixtures.h"
#include "pm/workfolder.h"
#include "production/conversionlibrary.h"
#include "production/launch.h"
#include "production/production.h"
#include "productionfixture.h"
#include "shell/albumwindows.h"
#include "shell/mainwindow.h"
#include "shell/workfiles.h"
#include "tempdirs.h"
#include "templatepack.h"
#include "templates/templateformat.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <functional>

#include <sys/stat.h>

using mcltest::ToolResult;

namespace {

const QColor kRed(220, 30, 30);
const QColor kBlue(30, 40, 220);

const QColor kIntroGreen(40, 200, 60);

// The sample album shared by the tests: a 3-second template (one group of
// two pictures), a red and a blue photo and a song, made once into the build
// folder for every test program; and, per program, a system folder whose
// work folder the installation would have laid out.
struct SampleAlbum {
    QTemporaryDir dir;
    QString templateFile;
    QString redPhoto;
    QString bluePhoto;
    QString song;
    QString systemDir;
    std::vector<moviemaker::PhotoShow> shows;
    int effectsFrames = 75;

    SampleAlbum() {
        const QString inputs = QStringLiteral(ALBUM_BINARY_DIR "/tests/production/sample-album-1");
        QDir().mkpath(inputs);
        redPhoto = inputs + QStringLiteral("/red.jpg");
        bluePhoto = inputs + QStringLiteral("/blue.jpg");
        song = inputs + QStringLiteral("/song.wav");
        templateFile = inputs + QStringLiteral("/test.avi");
        moviemaker::EffectsDesign design;
        design.name = QStringLiteral("test");
        design.totalFrames = effectsFrames;
        design.groupPhotoCounts = {2};
        design.groupEndFrames = {effectsFrames};
        const moviemaker::EffectsMovie movie = moviemaker::BuildEffectsMovie(design);
        shows = movie.shows;
        // The files are made again whenever the movie maker makes another
        // movie: the stamp holds the movie's hash.
        const QByteArray stamp = QCryptographicHash::hash(movie.swf, QCryptographicHash::Sha1).toHex();
        {
            // Test programs run side by side: one makes the files, the
            // others wait for it.
            QLockFile lock(inputs + QStringLiteral("/.lock"));
            EXPECT_TRUE(lock.lock());
            if (testing_support::readFile(inputs + QStringLiteral("/.made")) != stamp) {
                albumtest::writePhoto(redPhoto, QSize(400, 300), kRed, kRed);
                albumtest::writePhoto(bluePhoto, QSize(400, 300), kBlue, kBlue);
                mcltest::makeTone(song, 4.0);
                const pm::Status packed =
                    moviemaker::PackTemplate(design, {redPhoto, bluePhoto}, QString(), templateFile);
                EXPECT_TRUE(packed) << packed.error().toStdString();
                if (packed) testing_support::writeFile(inputs + QStringLiteral("/.made"), stamp);
            }
        }
        systemDir = dir.filePath("system");
        for (const QString& folder : album::workfiles::subFolders())
            QDir().mkpath(systemDir + QStringLiteral("/qorvix_1/") + folder);
        testing_support::makePrivateFolder(dir.filePath("runtime"));
    }

    QStringList environment() const {
        return {QStringLiteral("ALBUMSTUDIO_SYSTEM_DIR=") + systemDir,
                QStringLiteral("XDG_RUNTIME_DIR=") + dir.filePath("runtime"),
                QStringLiteral("QT_QPA_PLATFORM=offscreen")};
    }
};

SampleAlbum& sample() {
    static SampleAlbum* album = new SampleAlbum;
    return *album;
}

ToolResult make(const QStringList& arguments) {
    return mcltest::runTool(QStringLiteral(ALBUM_MAKER_PROGRAM), arguments, QString(), sample().environment());
}

// Frames of `file` decoded to `width` x `height` RGB.
std::vector<QImage> decodeRgb(const QString& file, int width, int height) {
    const ToolResult r = mcltest::runTool(
        "ffmpeg", {"-v", "error", "-i", file, "-vf", QStringLiteral("scale=%1:%2").arg(width).arg(height), "-f",
                   "rawvideo", "-pix_fmt", "rgb24", "-"});
    std::vector<QImage> frames;
    const qsizetype frameBytes = qsizetype(width) * height * 3;
    for (qsizetype at = 0; at + frameBytes <= r.out.size(); at += frameBytes)
        frames.push_back(QImage(reinterpret_cast<const uchar*>(r.out.constData() + at), width, height, width * 3,
                                QImage::Format_RGB888)
                             .copy());
    return frames;
}

// The mean colour of the middle quarter of a picture.
QColor middleColour(const QImage& frame) {
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = frame.height() * 3 / 8; y < frame.height() * 5 / 8; ++y)
        for (int x = frame.width() * 3 / 8; x < frame.width() * 5 / 8; ++x) {
            const QRgb p = frame.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    return QColor(int(r / n), int(g / n), int(b / n));
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A disc format's file is accepted by its authoring tool: dvdauthor for
// "dvd", vcdimager for "vcd2" and "svcd"; nothing for `authoring` null.
void expectDiscAccepted(const QString& file, const char* authoring, const char* tv, const QTemporaryDir& out) {
    if (authoring && QByteArray(authoring) == "dvd") {
        const QStringList format = {QByteArray(tv) == "pal" ? "VIDEO_FORMAT=PAL" : "VIDEO_FORMAT=NTSC"};
        const ToolResult authored =
            mcltest::runTool("dvdauthor", {"-o", out.filePath("disc"), "-t", file}, out.path(), format);
        EXPECT_EQ(authored.exitCode, 0) << authored.err.toStdString();
        EXPECT_FALSE(authored.err.contains("WARN")) << authored.err.toStdString();
    } else if (authoring) {
        const ToolResult imaged = mcltest::runTool(
            "vcdimager", {"-t", authoring, "-c", out.filePath("v.cue"), "-b", out.filePath("v.bin"), file}, out.path());
        EXPECT_EQ(imaged.exitCode, 0) << imaged.err.toStdString();
        EXPECT_TRUE((imaged.out + imaged.err).contains("finished ok")) << imaged.err.toStdString();
        EXPECT_FALSE((imaged.out + imaged.err).contains("WARN")) << imaged.err.toStdString();
    }
}

struct FormatCase {
    const char* name;
    const char* format;
    const char* tv;
    const char* extension;
    const char* videoCodec;
    int width;  // 0: the capture size, 352
    int height;
    double rate;
    const char* authoring;  // "dvd", "vcd2", "svcd" or nullptr
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class AlbumFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AlbumFormats, MakesAPlayableFileThatShowsThePhotos) {
    const FormatCase& c = GetParam();
    QTemporaryDir out;
    const QString chosen = out.filePath(QStringLiteral("album"));
    const ToolResult r = make({"--make", chosen, "--template", sample().templateFile, "--photos", sample().redPhoto,
                               sample().bluePhoto, "--music", sample().song, "--format", c.format, "--tv", c.tv});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString file = chosen + QString::fromLatin1(c.extension);
    EXPECT_EQ(QString::fromLocal8Bit(r.out.trimmed()), QStringLiteral("视频文件已做成: ") + file);
    // A made album ends on a full progress bar.
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    EXPECT_TRUE(lines.last().contains("100%  frame ") && lines.last().endsWith("time left 00:00:00"))
        << r.err.toStdString();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + ".part"));
    EXPECT_EQ(mcltest::decodeErrors(file), QByteArray());

    const QJsonObject probed = mcltest::probe(file);
    const QJsonObject video = mcltest::firstStream(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), QString::fromLatin1(c.videoCodec));
    EXPECT_EQ(video["width"].toInt(), c.width ? c.width : 352);
    EXPECT_EQ(video["height"].toInt(), c.height ? c.height : 288);
    EXPECT_FALSE(mcltest::firstStream(probed, "audio").isEmpty());
    // One pass of the 75-frame movie: 74 captures after the first picture.
    EXPECT_NEAR(probed["format"].toObject()["duration"].toString().toDouble(), 75 * 0.04 - 0.04, 0.2);

    // Movie frame f is output frame f + 1 (frame 0 is shown twice), darkened
    // by the album's fading end (its last frame is output frame 73).
    const std::vector<QImage> frames = decodeRgb(file, 64, 48);
    ASSERT_GT(frames.size(), 60u);
    for (const moviemaker::PhotoShow& show : sample().shows) {
        const double seconds = (show.frame + 1.5) * 0.04;
        const size_t index = size_t(seconds * c.rate);
        ASSERT_LT(index, frames.size());
        const QColor colour = show.picture == 1 ? kRed : kBlue;
        const double gain = album::EndingFrameGain(sample().effectsFrames - 2 - (show.frame + 1));
        const QColor expected(int(colour.red() * gain), int(colour.green() * gain), int(colour.blue() * gain));
        const QColor seen = middleColour(frames[index]);
        EXPECT_TRUE(near(seen, expected, 60))
            << "picture " << show.picture << " at movie frame " << show.frame << ": saw " << seen.name().toStdString();
    }

    expectDiscAccepted(file, c.authoring, c.tv, out);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AlbumFormats,
    ::testing::Values(FormatCase{"Avi", "avi", "pal", ".avi", "mpeg4", 0, 0, 25.0, nullptr},
                      FormatCase{"VcdPal", "vcd", "pal", ".mpg", "mpeg1video", 352, 288, 25.0, "vcd2"},
                      FormatCase{"VcdNtsc", "vcd", "ntsc", ".mpg", "mpeg1video", 352, 240, 29.97, "vcd2"},
                      FormatCase{"SvcdPal", "svcd", "pal", ".mpg", "mpeg2video", 480, 576, 25.0, "svcd"},
                      FormatCase{"SvcdNtsc", "svcd", "ntsc", ".mpg", "mpeg2video", 480, 480, 29.97, "svcd"},
                      FormatCase{"DvdPal", "dvd", "pal", ".mpg", "mpeg2video", 720, 576, 25.0, "dvd"},
                      FormatCase{"DvdNtsc", "dvd", "ntsc", ".mpg", "mpeg2video", 720, 480, 29.97, "dvd"},
                      FormatCase{"Mp4Pal", "mp4", "pal", ".mp4", "h264", 0, 0, 25.0, nullptr},
                      FormatCase{"Mp4Ntsc", "mp4", "ntsc", ".mp4", "h264", 0, 0, 29.97, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct LengthCase {
    const char* name;
    const char* sync;
    int photos;
    int expectedFrames;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class AlbumLengths : public ::testing::TestWithParam<LengthCase> {};

// One AVI frame per output frame shows where the production ended: at the
// album's length plus five held frames for every restart of the movie, before
// the end of the list with its restart allowance.
TEST_P(AlbumLengths, EndAtTheSyncModesLengthWithFiveHeldFramesPerRestart) {
    const LengthCase& c = GetParam();
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("album.avi"));
    QStringList arguments = {"--make", file,   "--template", sample().templateFile, "--music", sample().song,
                             "--sync", c.sync, "--photos"};
    for (int i = 0; i < c.photos; ++i) arguments << (i % 2 ? sample().bluePhoto : sample().redPhoto);
    const ToolResult r = make(arguments);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(mcltest::decodeErrors(file), QByteArray());
    const ToolResult counted =
        mcltest::runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                     "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", file});
    EXPECT_EQ(counted.out.trimmed().toInt(), c.expectedFrames);
}

INSTANTIATE_TEST_SUITE_P(Modes, AlbumLengths,
                         ::testing::Values(
                             // Te = 75. One pass: the 74th capture stops in the call for frame 73.
                             LengthCase{"TemplateLength", "template", 2, 74},
                             // Three photos, two a pass: 150 frames; one restart on the way.
                             LengthCase{"PhotoLength", "photos", 3, 155},
                             // The 4-second song: 100 frames. Our design follows the music:
                             // its pass of two photos is slowed to the song's 100 frames, so
                             // no restart comes before the end.
                             LengthCase{"MusicLength", "music", 2, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain-coloured intro movie of `seconds` seconds at the capture size.
QString writeIntro(const QString& path, int seconds) {
    const ToolResult made = mcltest::runTool(
        "ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                   QStringLiteral("color=c=0x%1:s=352x288:r=25:d=%2").arg(kIntroGreen.name().mid(1)).arg(seconds),
                   "-c:v", "mpeg1video", "-q:v", "2", "-f", "mpeg", "-y", path});
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    return path;
}

// Pixels of `frame` in the rectangle bright in the red and green channels:
// the outro's texts, which no photo colour under the outro's veil reaches.
int textPixels(const QImage& frame, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = frame.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 160) ++n;
        }
    return n;
}

QColor meanColour(const QImage& frame, const QRect& area) {
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = frame.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    return QColor(int(r / n), int(g / n), int(b / n));
}

struct FramedCase {
    const char* name;
    const char* format;
    const char* extension;
    const char* authoring;  // as in FormatCase
};

void PrintTo(const FramedCase& c, std::ostream* os) { *os << c.name; }

class FramedAlbums : public ::testing::TestWithParam<FramedCase> {};

// In every format (PAL): the intro's own frames, then the photo part, then
// the outro over the album's last picture with both texts; nothing lost or
// added on the way, and a disc's file accepted by its authoring tool.
TEST_P(FramedAlbums, AnIntroAndAnOutroFrameThePhotoPart) {
    const FramedCase& c = GetParam();
    QTemporaryDir out;
    const QString intro = writeIntro(out.filePath(QStringLiteral("intro.mpg")), 2);
    const QString outro = out.filePath(QStringLiteral("outro.mpg"));
    const int outroFrames = 90;  // both texts are in place from frame 80 on
    QImage sampleBackground(352, 288, QImage::Format_RGB32);
    sampleBackground.fill(Qt::gray);
    const pm::Status packed = moviemaker::PackOutro(moviemaker::OutroDesign{QStringLiteral("outro"), 0, outroFrames},
                                                    sampleBackground, outro);
    ASSERT_TRUE(packed) << packed.error().toStdString();
    album::AlbumState measured;
    auto introFrames = album::MeasureIntro(measured, intro, album::MediaFileProbe());
    ASSERT_TRUE(introFrames.ok()) << introFrames.error().toStdString();
    EXPECT_EQ(*introFrames, 50);

    const QString chosen = out.filePath(QStringLiteral("framed"));
    const QString file = chosen + QString::fromLatin1(c.extension);
    const QString text1 = QStringLiteral("THANK YOU\nFOR WATCHING");
    const QString text2 = QStringLiteral("SEE YOU SOON");
    const ToolResult r = make({"--make",
                               chosen,
                               "--template",
                               sample().templateFile,
                               "--photos",
                               sample().redPhoto,
                               sample().bluePhoto,
                               "--music",
                               sample().song,
                               "--format",
                               c.format,
                               "--tv",
                               "pal",
                               "--intro",
                               intro,
                               "--outro",
                               outro,
                               "--outro-text1",
                               text1,
                               "--outro-text2",
                               text2});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(r.out.trimmed()), QStringLiteral("视频文件已做成: ") + file);
    expectDiscAccepted(file, c.authoring, "pal", out);
    EXPECT_EQ(mcltest::decodeErrors(file).toStdString(), "");
    // The progress counts the captures: the photo part's and the outro's.
    const int te = sample().effectsFrames;
    EXPECT_TRUE(r.err.contains(QStringLiteral("frame %1/%1").arg(te - 1 + outroFrames - 1).toUtf8()))
        << r.err.toStdString();
    const QString workDir = sample().systemDir + QStringLiteral("/qorvix_1/");
    for (const auto& [which, text] : {std::pair{1, text1}, std::pair{2, text2}}) {
        auto written = album::ReadOutroText(workDir, which);
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
        EXPECT_EQ(*written, text) << which;
    }

    // The intro, one pass of the 75-frame movie, five frames holding its last
    // picture, then the outro's frames.
    const std::vector<QImage> frames = decodeRgb(file, 352, 288);
    ASSERT_EQ(int(frames.size()), *introFrames + te + 5 + outroFrames);

    for (const int f : {0, 25, *introFrames - 1})
        EXPECT_TRUE(near(middleColour(frames[f]), kIntroGreen, 40))
            << "intro frame " << f << ": " << middleColour(frames[f]).name().toStdString();
    // Movie frame f is output frame f + 1 of the photo part.
    QColor lastPicture;
    for (const moviemaker::PhotoShow& show : sample().shows) {
        const QColor expected = show.picture == 1 ? kRed : kBlue;
        if (show.frame <= te - 2) lastPicture = expected;
        const size_t index = size_t(*introFrames + show.frame + 1);
        ASSERT_LT(index, frames.size());
        EXPECT_TRUE(near(middleColour(frames[index]), expected, 60))
            << "picture " << show.picture << " at movie frame " << show.frame << ": saw "
            << middleColour(frames[index]).name().toStdString();
    }
    ASSERT_TRUE(lastPicture.isValid());

    // The outro's picture is the album's last one; in the outro's last frame
    // it shows through the veil where there is no text, and both texts stand
    // out from it.
    const QImage still(workDir + album::workfiles::OutroStillJpeg);
    ASSERT_FALSE(still.isNull());
    EXPECT_TRUE(near(middleColour(still), lastPicture, 40)) << middleColour(still).name().toStdString();
    const QImage& last = frames.back();
    // The veil is lightest at the top.
    const QColor background = meanColour(last, QRect(200, 5, 140, 35));
    const bool redPicture = lastPicture == kRed;
    EXPECT_GT(redPicture ? background.red() : background.blue(),
              (redPicture ? background.blue() : background.red()) + 50)
        << background.name().toStdString();
    EXPECT_GT(textPixels(last, QRect(40, 60, 272, 60)), 100);  // text 1, two lines
    EXPECT_GT(textPixels(last, QRect(40, 168, 272, 30)), 40);  // text 2
    EXPECT_EQ(textPixels(last, QRect(200, 5, 140, 35)), 0);    // no text here
    EXPECT_EQ(textPixels(last, QRect(200, 245, 140, 20)), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, FramedAlbums,
                         ::testing::Values(FramedCase{"Avi", "avi", ".avi", nullptr},
                                           FramedCase{"Vcd", "vcd", ".mpg", "vcd2"},
                                           FramedCase{"Svcd", "svcd", ".mpg", "svcd"},
                                           FramedCase{"Dvd", "dvd", ".mpg", "dvd"},
                                           FramedCase{"Mp4", "mp4", ".mp4", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WideCase {
    const char* name;
    QStringList options;  // the frame options
    const char* extension;
    int width, height;      // of the file's pictures
    const char* authoring;  // "dvd" or nullptr
    const char* tv;
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class WideAlbums : public ::testing::TestWithParam<WideCase> {};

// The 16:9 outputs: 1280 x 720 and 1920 x 1080 of square pixels, and the DVD
// shown 16:9. Each decodes to its end and displays 16:9; our 4:3 design
// stands in the middle unstretched, between even black bands, with the
// photos where the movie shows them.
TEST_P(WideAlbums, AFourThreeDesignStandsBetweenEvenBands) {
    const WideCase& c = GetParam();
    QTemporaryDir out;
    const QString chosen = out.filePath(QStringLiteral("wide"));
    const ToolResult r =
        make(QStringList{"--make", chosen, "--template", sample().templateFile, "--photos", sample().redPhoto,
                         sample().bluePhoto, "--music", sample().song, "--tv", c.tv} +
             c.options);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString file = chosen + QString::fromLatin1(c.extension);
    EXPECT_EQ(mcltest::decodeErrors(file), QByteArray());
    const QJsonObject probed = mcltest::probe(file);
    const QJsonObject video = mcltest::firstStream(probed, "video");
    EXPECT_EQ(video["width"].toInt(), c.width);
    EXPECT_EQ(video["height"].toInt(), c.height);
    const QStringList dar = video["display_aspect_ratio"].toString().split(u':');
    ASSERT_EQ(dar.size(), 2) << video["display_aspect_ratio"].toString().toStdString();
    EXPECT_NEAR(dar[0].toDouble() / dar[1].toDouble(), 16.0 / 9.0, 0.01);
    EXPECT_NEAR(probed["format"].toObject()["duration"].toString().toDouble(), 75 * 0.04 - 0.04, 0.2);
    expectDiscAccepted(file, c.authoring, c.tv, out);

    // Seen at the display's shape, 320 x 180: the 11:9 stage is 220 wide
    // from column 50, whatever the file's pixel grid.
    const std::vector<QImage> frames = decodeRgb(file, 320, 180);
    ASSERT_GT(frames.size(), 60u);
    int left = 320, right = -1;
    for (const QImage& frame : frames)
        for (int y = 0; y < 180; y += 3)
            for (int x = 0; x < 320; ++x)
                if (!near(frame.pixelColor(x, y), Qt::black, 24)) left = std::min(left, x), right = std::max(right, x);
    EXPECT_NEAR(left, 50, 2);
    EXPECT_NEAR(right, 269, 2);
    EXPECT_NEAR(left, 319 - right, 2) << "uneven bands";
    const double rate = QByteArray(c.tv) == "ntsc" ? 29.97 : 25.0;
    for (const moviemaker::PhotoShow& show : sample().shows) {
        const size_t index = size_t((show.frame + 1.5) * 0.04 * rate);
        ASSERT_LT(index, frames.size());
        const QColor colour = show.picture == 1 ? kRed : kBlue;
        const double gain = album::EndingFrameGain(sample().effectsFrames - 2 - (show.frame + 1));
        const QColor expected(int(colour.red() * gain), int(colour.green() * gain), int(colour.blue() * gain));
        const QColor seen = middleColour(frames[index]);
        EXPECT_TRUE(near(seen, expected, 60))
            << "picture " << show.picture << " at movie frame " << show.frame << ": saw " << seen.name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WideAlbums,
    ::testing::Values(
        WideCase{"Mp4At720", {"--format", "mp4", "--size", "1280x720"}, ".mp4", 1280, 720, nullptr, "pal"},
        WideCase{"AviAt1080", {"--format", "avi", "--size", "1920x1080"}, ".avi", 1920, 1080, nullptr, "pal"},
        WideCase{"DvdWidePal", {"--format", "dvd", "--aspect", "16:9"}, ".mpg", 720, 576, "dvd", "pal"},
        WideCase{
            "DvdWideNtsc", {"--format", "dvd", "--aspect", "16:9", "--clarity", "2"}, ".mpg", 720, 480, "dvd", "ntsc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame options are refused where they mean nothing, before anything is
// made: a 16:9 size on a disc, the 16:9 shape outside a DVD, --size beside
// --clarity, sizes not offered.
TEST(CommandLine, FrameOptionsOutsideTheirFormatsAreRefused) {
    QTemporaryDir out;
    const QString chosen = out.filePath(QStringLiteral("refused"));
    const QStringList base = {"--make", chosen, "--template", sample().templateFile, "--photos", sample().redPhoto};
    for (const QStringList& options :
         {QStringList{"--format", "dvd", "--size", "1280x720"}, QStringList{"--format", "vcd", "--size", "1920x1080"},
          QStringList{"--format", "mp4", "--aspect", "16:9"},
          QStringList{"--format", "mp4", "--size", "1280x720", "--clarity", "2"},
          QStringList{"--format", "mp4", "--size", "1024x768"}, QStringList{"--format", "dvd", "--aspect", "21:9"}}) {
        const ToolResult r = make(base + options);
        EXPECT_EQ(r.exitCode, 2) << options.join(u' ').toStdString();
        EXPECT_EQ(r.err.trimmed().count('\n'), 0) << r.err.toStdString();
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty()) << options.join(u' ').toStdString();
    }
}

// The clarity chosen sets the album's size even when an intro of the small
// size comes first: the intro is scaled up into the frame and the photo part
// keeps its large captures.
TEST(CommandLine, TheClaritysSizeHoldsWithASmallIntro) {
    QTemporaryDir out;
    const QString intro = writeIntro(out.filePath(QStringLiteral("intro.mpg")), 1);
    const QString chosen = out.filePath(QStringLiteral("large"));
    const ToolResult r = make({"--make", chosen, "--template", sample().templateFile, "--photos", sample().redPhoto,
                               "--format", "mp4", "--clarity", "3", "--intro", intro});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString file = chosen + QStringLiteral(".mp4");
    const QJsonObject video = mcltest::firstStream(mcltest::probe(file), QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 1408);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 1152);
    const std::vector<QImage> frames = decodeRgb(file, 1408, 1152);
    ASSERT_GT(int(frames.size()), 25 + sample().effectsFrames / 2);
    EXPECT_TRUE(near(middleColour(frames[10]), kIntroGreen, 40)) << middleColour(frames[10]).name().toStdString();
}

// The sound of `file` as mono samples at `rate`, -1 ... 1.
std::vector<double> decodeSound(const QString& file, int rate) {
    const ToolResult r = mcltest::runTool(
        "ffmpeg", {"-v", "error", "-i", file, "-vn", "-ac", "1", "-ar", QString::number(rate), "-f", "s16le", "-"});
    std::vector<double> samples;
    for (qsizetype at = 0; at + 1 < r.out.size(); at += 2)
        samples.push_back(qint16(quint8(r.out[at]) | (quint8(r.out[at + 1]) << 8)) / 32768.0);
    return samples;
}

class SoundThroughTheOutro : public ::testing::TestWithParam<const char*> {};

// The songs play from the photo part's first frame to the video's end,
// starting over when they run out: with a 4-second song the outro after a
// 3-second pass (sync mode "template") and after the song's own length
// (mode "music") is heard to its last frame.
TEST_P(SoundThroughTheOutro, TheSongsStartOverAndPlayToTheOutrosEnd) {
    QTemporaryDir out;
    const QString outro = out.filePath(QStringLiteral("outro.mpg"));
    const int outroFrames = 50;
    QImage background(352, 288, QImage::Format_RGB32);
    background.fill(Qt::gray);
    ASSERT_TRUE(
        moviemaker::PackOutro(moviemaker::OutroDesign{QStringLiteral("outro"), 0, outroFrames}, background, outro));
    const QString file = out.filePath(QStringLiteral("album.avi"));
    const ToolResult r = make({"--make", file, "--template", sample().templateFile, "--photos", sample().redPhoto,
                               sample().bluePhoto, "--music", sample().song, "--sync", GetParam(), "--outro", outro});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const ToolResult counted =
        mcltest::runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                     "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", file});
    const int frames = counted.out.trimmed().toInt();
    ASSERT_GE(frames, sample().effectsFrames + outroFrames) << "the album is shorter than a pass and the outro";
    constexpr int kRate = 8000;
    const std::vector<double> sound = decodeSound(file, kRate);
    // The level of every tenth of a second of the outro, its first and last
    // left aside for the encoder's framing.
    const double outroStart = (frames - outroFrames) * 0.04;
    const double end = frames * 0.04;
    ASSERT_GE(double(sound.size()) / kRate, end - 0.1) << "the sound ends before the video";
    for (double from = outroStart + 0.1; from + 0.1 <= end - 0.1; from += 0.1) {
        double power = 0;
        const size_t first = size_t(from * kRate), last = size_t((from + 0.1) * kRate);
        for (size_t i = first; i < last; ++i) power += sound[i] * sound[i];
        const double rms = std::sqrt(power / double(last - first));
        // The tone's level is 0.088; silence is under 0.001.
        EXPECT_GT(rms, 0.03) << "silent at " << from << " s of " << end << " s (the outro from " << outroStart << " s)";
    }
}

INSTANTIATE_TEST_SUITE_P(SyncModes, SoundThroughTheOutro, ::testing::Values("template", "music"),
                         [](const auto& info) { return std::string(info.param); });

// The sum of a picture's channels.
double brightness(const QImage& frame) {
    double sum = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            sum += qRed(p) + qGreen(p) + qBlue(p);
        }
    return sum;
}

// The root mean square of the sound from `from` to `to` seconds.
double soundLevel(const std::vector<double>& sound, int rate, double from, double to) {
    const size_t first = size_t(std::max(from, 0.0) * rate), last = std::min(size_t(to * rate), sound.size());
    if (last <= first) return 0;
    double power = 0;
    for (size_t i = first; i < last; ++i) power += sound[i] * sound[i];
    return std::sqrt(power / double(last - first));
}

// Without an outro the album fades to black over its last two seconds, its
// music with it: the last frame is black, the frame a second before the end
// half as bright as the same frame of the album made with an outro (which
// does not fade), and the sound of the last half second far below its level
// three seconds before the end.
TEST(AlbumEnding, WithoutAnOutroThePictureAndTheMusicFadeOut) {
    QTemporaryDir out;
    const QString outro = out.filePath(QStringLiteral("outro.mpg"));
    QImage background(352, 288, QImage::Format_RGB32);
    background.fill(Qt::gray);
    ASSERT_TRUE(moviemaker::PackOutro(moviemaker::OutroDesign{QStringLiteral("outro"), 0, 25}, background, outro));
    const QStringList album = {"--template", sample().templateFile, "--photos", sample().redPhoto, sample().bluePhoto,
                               "--music",    sample().song};
    const QString faded = out.filePath(QStringLiteral("faded.avi"));
    const QString framed = out.filePath(QStringLiteral("framed.avi"));
    const QString longer = out.filePath(QStringLiteral("longer.avi"));
    for (const QStringList& arguments :
         {QStringList{"--make", faded} + album, QStringList{"--make", framed, "--outro", outro} + album,
          QStringList{"--make", longer, "--sync", "music"} + album}) {
        const ToolResult r = make(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    const std::vector<QImage> fading = decodeRgb(faded, 64, 48);
    const std::vector<QImage> plain = decodeRgb(framed, 64, 48);
    ASSERT_EQ(fading.size(), size_t(sample().effectsFrames - 1));
    ASSERT_GT(plain.size(), fading.size());
    const size_t last = fading.size() - 1;
    EXPECT_LT(brightness(fading[last]), 64 * 48 * 3 * 6.0) << "the last frame is not black";
    const double half = brightness(fading[last - 25]) / brightness(plain[last - 25]);
    EXPECT_NEAR(half, 0.5, 0.1) << "a second before the end";
    // Before the last two seconds nothing fades.
    EXPECT_NEAR(brightness(fading[last - 55]) / brightness(plain[last - 55]), 1.0, 0.03);

    // The music-long album lasts the song's 4 s (its photos fitted to it):
    // its sound at full level 3 s before the end, nearly silent over its last
    // half second.
    constexpr int kRate = 8000;
    const std::vector<double> sound = decodeSound(longer, kRate);
    const double end = double(decodeRgb(longer, 16, 16).size()) * 0.04;
    ASSERT_GE(end, 4.0);
    const double before = soundLevel(sound, kRate, end - 3.0, end - 2.5);
    const double after = soundLevel(sound, kRate, end - 0.5, end);
    EXPECT_GT(before, 0.06) << "the tone's level is 0.088";
    EXPECT_LT(after, before * 0.2) << "the music does not fade out";
    // Half way through the fade it is about half as loud.
    EXPECT_NEAR(soundLevel(sound, kRate, end - 1.1, end - 0.9) / before, 0.5, 0.12);
}

// At a pace of 3 s per photo the sample design (1.5 s per photo) runs at
// half its speed: one pass is 150 frames, each photo rests at twice its own
// frame, and the song, starting over after its 4 s, plays to the end.
TEST(AlbumPace, ASlowPaceStretchesThePhotosAndTheSoundLastsAsLong) {
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("paced.avi"));
    const ToolResult r = make({"--make", file, "--template", sample().templateFile, "--photos", sample().redPhoto,
                               sample().bluePhoto, "--music", sample().song, "--pace", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(mcltest::decodeErrors(file), QByteArray());

    const int pass = 2 * sample().effectsFrames;
    const std::vector<QImage> frames = decodeRgb(file, 64, 48);
    ASSERT_EQ(frames.size(), size_t(pass - 1)) << "one pass at half speed";
    // Movie frame f is reached at album frame 2f and drawn as it is at 2f + 1,
    // output frame 2f + 2.
    for (const moviemaker::PhotoShow& show : sample().shows) {
        const size_t index = size_t(2 * show.frame + 2);
        ASSERT_LT(index, frames.size());
        const QColor colour = show.picture == 1 ? kRed : kBlue;
        const double gain = album::EndingFrameGain(pass - 2 - int(index));
        const QColor expected(int(colour.red() * gain), int(colour.green() * gain), int(colour.blue() * gain));
        const QColor seen = middleColour(frames[index]);
        EXPECT_TRUE(near(seen, expected, 60))
            << "picture " << show.picture << " at movie frame " << show.frame << ": saw " << seen.name().toStdString();
    }

    // The sound lasts as long as the picture, and is heard after the song
    // started over (before the fade has taken much of it).
    constexpr int kRate = 8000;
    const std::vector<double> sound = decodeSound(file, kRate);
    const double end = double(frames.size()) * 0.04;
    EXPECT_NEAR(double(sound.size()) / kRate, end, 0.15);
    EXPECT_GT(soundLevel(sound, kRate, 4.1, 4.3), 0.03) << "silent after the song's first 4 s";
}

struct RefusalCase {
    const char* name;
    QStringList arguments;  // "OUT", "TEMPLATE", "RED" stand for the sample's files
    int exitCode;
    const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CommandRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CommandRefusals, GiveAOneLineReasonAndMakeNothing) {
    const RefusalCase& c = GetParam();
    QTemporaryDir out;
    const QString output = out.filePath(QStringLiteral("album.mp4"));
    testing_support::writeFile(out.filePath(QStringLiteral("taken.mp4")), "an earlier album");
    testing_support::writeFile(out.filePath(QStringLiteral("not-a-template.avi")), QByteArray(3000, 'x'));
    testing_support::writeFile(out.filePath(QStringLiteral("broken.mpg")), QByteArray(3000, 'x'));
    testing_support::writeFile(out.filePath(QStringLiteral("short.mpg")), QByteArray(999, 'x'));
    testing_support::writeFile(out.filePath(QStringLiteral("taken.pmalbum")), "an earlier album file");
    testing_support::writeFile(out.filePath(QStringLiteral("bad.pmalbum")), "{\"format\":\"pelmaro-album\",");
    testing_support::writeFile(out.filePath(QStringLiteral("new.pmalbum")),
                               "{\"format\":\"pelmaro-album\",\"version\":7}");
    {
        // An outro laid out as ours, but whose trailer carries another marker.
        auto trailer = album::templateformat::BuildOutroTrailer(1, 10, 2000, 100);
        ASSERT_TRUE(trailer.ok());
        QByteArray bytes = *trailer;
        const QByteArray marker = album::templateformat::ExpectedOutroMarker().toLatin1();
        bytes.replace(marker, QByteArray(marker.size(), 'q'));
        testing_support::writeFile(out.filePath(QStringLiteral("foreign.mpg")), QByteArray(2100, 'v') + bytes);
    }
    QStringList arguments;
    for (const QString& argument : c.arguments) {
        if (argument == "OUT") arguments << output;
        else if (argument == "TAKEN") arguments << out.filePath(QStringLiteral("taken"));
        else if (argument == "TEMPLATE") arguments << sample().templateFile;
        else if (argument == "BADTEMPLATE") arguments << out.filePath(QStringLiteral("not-a-template.avi"));
        else if (argument == "RED") arguments << sample().redPhoto;
        else if (argument == "SONG") arguments << sample().song;
        else if (argument == "BROKENINTRO") arguments << out.filePath(QStringLiteral("broken.mpg"));
        else if (argument == "SHORTOUTRO") arguments << out.filePath(QStringLiteral("short.mpg"));
        else if (argument == "FOREIGNOUTRO") arguments << out.filePath(QStringLiteral("foreign.mpg"));
        else if (argument == "BADALBUM") arguments << out.filePath(QStringLiteral("bad.pmalbum"));
        else if (argument == "NEWALBUM") arguments << out.filePath(QStringLiteral("new.pmalbum"));
        else arguments << argument;
    }
    const ToolResult r = make(arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    const QString err = QString::fromLocal8Bit(r.err);
    EXPECT_EQ(err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("Pelmaro2012: "))) << r.err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
    // In Chinese; a system's own words only in brackets.
    EXPECT_EQ(testing_support::EnglishLeftover(err), QString()) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_FALSE(QFile::exists(output + ".part"));
    EXPECT_EQ(testing_support::readFile(out.filePath(QStringLiteral("taken.mp4"))), QByteArray("an earlier album"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRefusals,
    ::testing::Values(
        RefusalCase{"BadOption",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "--colour", "red"},
                    2,
                    "没有 --colour 这个选项"},
        RefusalCase{"BadValue",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "--tv", "secam"},
                    2,
                    "--tv 只能是 \"pal\" 或 \"ntsc\""},
        RefusalCase{"PaceTooFast",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "--pace", "0.1"},
                    2,
                    "--pace 只能是 \"slow\", \"medium\", \"fast\", \"template\" 或 0.5 到 60 之间的秒数"},
        RefusalCase{"NoPhotos", {"--make", "OUT", "--template", "TEMPLATE"}, 2, "--photos"},
        RefusalCase{"LyricsWithoutSongs",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "--lyrics", "a.lrc"},
                    2,
                    "--lyrics 给了 1 个歌词文件, 但 --music 只有 0 首歌"},
        RefusalCase{"MissingLyricFile",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "--music", "SONG", "--lyrics",
                     "/nowhere/a.lrc"},
                    1,
                    "歌词文件不能用"},
        RefusalCase{"OutroTextWithoutOutro",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "--outro-text2", "bye"},
                    2,
                    "--outro-text2 要和 --outro"},
        RefusalCase{"IntroThatCannotBeOpened",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "--intro", "BROKENINTRO"},
                    1,
                    "片头不能用"},
        RefusalCase{"IntroWithoutPictures",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "--intro", "SONG"},
                    1,
                    "里没有画面"},
        RefusalCase{"OutroShorterThanItsTrailer",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "--outro", "SHORTOUTRO"},
                    1,
                    "片尾模板不能用"},
        RefusalCase{"OutroWithAWrongTrailer",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "--outro", "FOREIGNOUTRO"},
                    1,
                    "导入的片尾模板不是有效的,请导入本软件支持的片尾模板!"},
        RefusalCase{"MissingPhoto",
                    {"--make", "OUT", "--template", "TEMPLATE", "--photos", "RED", "/nowhere/p.jpg"},
                    1,
                    "找不到照片: /nowhere/p.jpg"},
        RefusalCase{"ExistingOutput",
                    {"--make", "TAKEN", "--template", "TEMPLATE", "--photos", "RED", "--format", "mp4"},
                    1,
                    "文件已存在! 不能完成操作."},
        RefusalCase{
            "RefusedTemplate", {"--make", "OUT", "--template", "BADTEMPLATE", "--photos", "RED"}, 1, "模板不能用"},
        // An option the program does not know, first or alone, starts no window.
        RefusalCase{"UnknownFirstOption", {"--colour", "red"}, 2, "没有 --colour 这个选项"},
        RefusalCase{"StrayArgument", {"holiday.jpg"}, 2, "多余的参数 \"holiday.jpg\""},
        RefusalCase{"SaveAlbumAndMake",
                    {"--make", "OUT", "--save-album", "TAKEN", "--template", "TEMPLATE", "--photos", "RED"},
                    2,
                    "不能和 --make 一起用"},
        RefusalCase{"AlbumWithoutOutput", {"--album", "BADALBUM"}, 2, "--make 后面要给出输出文件"},
        RefusalCase{"DamagedAlbumFile", {"--make", "OUT", "--album", "BADALBUM"}, 1, "不完整"},
        RefusalCase{"NewerAlbumFile", {"--make", "OUT", "--album", "NEWALBUM"}, 1, "较新版本"},
        RefusalCase{"MissingAlbumFile", {"--make", "OUT", "--album", "/nowhere/a.pmalbum"}, 1, "不能打开相册文件"},
        RefusalCase{"TakenAlbumFile",
                    {"--save-album", "TAKEN", "--template", "TEMPLATE", "--photos", "RED", "--format", "mp4"},
                    1,
                    "文件已存在! 不能完成操作."}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the progress lines into `err` until they report `frames` frames made;
// false if the run ends first or a minute passes.
bool waitForFrames(QProcess& process, QByteArray& err, int frames) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        err += process.readAllStandardError();
        const qsizetype at = err.lastIndexOf("frame ");
        if (at >= 0 && err.mid(at + 6).split('/').first().toInt() >= frames) return true;
    }
    return false;
}

// Starts the album maker on a 30-second album of twenty photos shown in turn
// (ten passes of the movie), to be stopped in the middle, and reads its
// progress into `err` until `frames` frames are made; false if it does not
// start or get that far.
bool startLongAlbum(QProcess& process, const QString& file, QByteArray& err, int frames) {
    QStringList arguments = {"--make", file, "--template", sample().templateFile, "--sync", "photos", "--photos"};
    for (int i = 0; i < 10; ++i) arguments << sample().redPhoto << sample().bluePhoto;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : sample().environment()) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ALBUM_MAKER_PROGRAM), arguments);
    return process.waitForStarted() && waitForFrames(process, err, frames);
}

TEST(CommandLine, CtrlCKeepsAShorterPlayableAlbumUnderTheChosenName) {
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("long.mp4"));
    QProcess process;
    QByteArray err;
    ASSERT_TRUE(startLongAlbum(process, file, err, 50)) << err.toStdString();
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    err += process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130) << err.toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(err).contains(QStringLiteral("制作已停止"))) << err.toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(err).contains(file)) << err.toStdString();

    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + ".part"));
    EXPECT_EQ(mcltest::decodeErrors(file), QByteArray());
    const double duration = mcltest::probe(file)["format"].toObject()["duration"].toString().toDouble();
    EXPECT_GT(duration, 1.5);
    EXPECT_LT(duration, 29.0);
}

// One album maker per work folder. While the window holds the folder, a
// command-line run is refused in Chinese and the window's album stays; once
// the window is gone (here killed) the folder is free again.
TEST(CommandLine, IsRefusedWhileTheWindowHoldsTheWorkFolder) {
    const QString workDir = sample().systemDir + QStringLiteral("/qorvix_1/");
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : sample().environment()) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    window.setProcessEnvironment(env);
    // The window cleans the folder once it holds it: a photo left from before
    // goes, and the window's own photo is written after that.
    const QString photo = workDir + album::workfiles::photoFile(1);
    testing_support::writeFile(photo, "left from before");
    window.start(QStringLiteral(ALBUM_MAKER_PROGRAM), QStringList());
    ASSERT_TRUE(window.waitForStarted());
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return pm::isWorkFolderInUse(workDir) && !QFile::exists(photo); }, 30000));
    testing_support::writeFile(photo, "the window's photo");

    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("refused.mp4"));
    const QStringList arguments = {"--make", file, "--template", sample().templateFile, "--photos", sample().redPhoto};
    const ToolResult refused = make(arguments);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(refused.err).contains(QStringLiteral("已经在运行"))) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(testing_support::readFile(photo), QByteArray("the window's photo"));

    window.kill();
    ASSERT_TRUE(window.waitForFinished());
    const ToolResult made = make(arguments);
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(QFile::exists(file));
}

// The window started while a command-line run makes an album: it says why it
// does not start, and the run goes on.
TEST(CommandLine, TheWindowDoesNotStartWhileAnAlbumIsBeingMade) {
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("long.mp4"));
    QProcess process;
    QByteArray err;
    ASSERT_TRUE(startLongAlbum(process, file, err, 20)) << err.toStdString();

    testing_support::ScopedEnv env("ALBUMSTUDIO_SYSTEM_DIR", sample().systemDir);
    testing_support::MessageCatcher catcher;
    {
        AlbumWindows windows;
        windows.mainWindow()->show();
        ASSERT_TRUE(testing_support::waitUntil([&] { return !catcher.messages().isEmpty(); }, 10000));
        EXPECT_TRUE(catcher.messages().first().text.contains(QStringLiteral("已经在运行")))
            << catcher.messages().first().text.toStdString();
        EXPECT_TRUE(testing_support::waitUntil([&] { return !windows.mainWindow()->isVisible(); }));
        EXPECT_FALSE(windows.mainWindow()->started());
    }

    // The run still makes frames; stopped, it keeps a playable album.
    ASSERT_TRUE(waitForFrames(process, err, 60)) << err.toStdString();
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 130) << err.toStdString();
    EXPECT_EQ(mcltest::decodeErrors(file), QByteArray());
}

TEST(CommandLine, AKilledOrTerminatedRunLeavesNoFileUnderTheChosenName) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGTERM");
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("killed.mpg"));
        QProcess process;
        QByteArray err;
        ASSERT_TRUE(startLongAlbum(process, file, err, 0)) << err.toStdString();  // the first progress line
        // While it runs, the name is taken for another run.
        EXPECT_TRUE(QFile::exists(file + ".part"));
        EXPECT_FALSE(QFile::exists(file));
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_FALSE(QFile::exists(file));
        if (signal == SIGTERM) {
            // Terminated, it tidies up and says so.
            EXPECT_NE(process.exitCode(), 0);
            EXPECT_FALSE(QFile::exists(file + ".part"));
        }
    }
}

// The lyric line's area of a 352 x 288 frame (the line is drawn from y 250
// down): how many pixels pass `ink`, and how many columns hold one.
struct LyricInk {
    int pixels = 0;
    int columns = 0;
};
LyricInk lyricInk(const QImage& frame, const std::function<bool(QRgb)>& ink) {
    LyricInk found;
    for (int x = 0; x < frame.width(); ++x) {
        bool inked = false;
        for (int y = 248; y < frame.height(); ++y)
            if (ink(frame.pixel(x, y))) {
                ++found.pixels;
                inked = true;
            }
        found.columns += inked ? 1 : 0;
    }
    return found;
}

// Frame `n` of `frames` as it was before the album's fading end darkened it
// (an album without an outro: its last frame is the last of `frames`).
QImage unfaded(const std::vector<QImage>& frames, size_t n) {
    QImage frame = frames[n];
    const double gain = album::EndingFrameGain(static_cast<long long>(frames.size() - 1 - n));
    if (gain >= 1 || gain <= 0) return frame;
    for (int y = 0; y < frame.height(); ++y) {
        uchar* line = frame.scanLine(y);
        for (int i = 0; i < frame.width() * 3; ++i) line[i] = uchar(std::min(255.0, std::round(line[i] / gain)));
    }
    return frame;
}

bool magentaInk(QRgb p) { return qRed(p) > 170 && qGreen(p) < 110 && qBlue(p) > 170; }
bool whiteInk(QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; }

// The album's titles in the made file: the title with its second line over
// the first seconds, nothing in the middle, and without an outro the closing
// card over the seconds before the fade. Each frame is compared with the same
// album made without titles.
TEST(AlbumTitles, TheOpeningTitleAndTheClosingCardAreInTheMadeFile) {
    QTemporaryDir out;
    const QString song = out.filePath(QStringLiteral("long.wav"));
    mcltest::makeTone(song, 12.0);
    const QStringList album = {"--template",
                               sample().templateFile,
                               "--photos",
                               sample().redPhoto,
                               sample().bluePhoto,
                               "--music",
                               song,
                               "--sync",
                               "music"};
    const QString titled = out.filePath(QStringLiteral("titled.avi"));
    const QString plain = out.filePath(QStringLiteral("plain.avi"));
    for (const QStringList& arguments : {QStringList{"--make", titled, "--title", QStringLiteral("我们的夏天\n2012"),
                                                     "--subtitle", QStringLiteral("青岛 · 一家四口")} +
                                             album,
                                         QStringList{"--make", plain} + album}) {
        const ToolResult r = make(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    const std::vector<QImage> withTitles = decodeRgb(titled, 352, 288);
    const std::vector<QImage> without = decodeRgb(plain, 352, 288);
    ASSERT_EQ(withTitles.size(), without.size());
    ASSERT_GT(withTitles.size(), size_t(290));
    // White letters where the plain album has none, in rows [top, bottom).
    const auto letters = [](const QImage& titledFrame, const QImage& plainFrame, int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < titledFrame.width(); ++x)
                count += whiteInk(titledFrame.pixel(x, y)) && !whiteInk(plainFrame.pixel(x, y)) ? 1 : 0;
        return count;
    };
    const size_t last = withTitles.size() - 1;
    EXPECT_GT(letters(withTitles[50], without[50], 144, 288), 300) << "the title over the first photos";
    EXPECT_LT(letters(withTitles[50], without[50], 0, 144), 20) << "in the lower part";
    EXPECT_EQ(letters(withTitles[150], without[150], 0, 288), 0) << "gone in the middle";
    EXPECT_LT(std::abs(brightness(withTitles[150]) / brightness(without[150]) - 1), 0.01);
    const size_t card = last - 60;  // before the fade of the last two seconds
    EXPECT_GT(letters(withTitles[card], without[card], 60, 230), 300) << "the closing card's texts";
    EXPECT_LT(brightness(withTitles[card]), brightness(without[card]) * 0.7) << "the card's veil";
}

// Two 3-second songs with their lyrics, produced as a 6-second PAL VCD by the
// album's production and the real library. Output frame n shows the lyric
// clock of n frames: a line tagged second s of song 1 from frame 25 s, of
// song 2 (which starts at frame 75) from frame 75 + 25 s.
TEST(LyricsInProduction, EachLineShowsInTheChosenStyleFromTheFirstFrameOfItsSecond) {
    using namespace album;
    using namespace album::production;
    productiontest::AlbumFolder album;
    moviemaker::EffectsDesign design;
    design.name = QStringLiteral("lyrics");
    design.totalFrames = 75;
    design.groupPhotoCounts = {2};
    design.groupEndFrames = {75};
    const moviemaker::EffectsMovie movie = moviemaker::BuildEffectsMovie(design);
    album.setEffectsMovieBytes(movie.swf);
    album.state.groups = movie.groups;
    const QColor grey(70, 70, 70);
    for (int n : {1, 2}) {
        albumtest::writePhoto(album.path(workfiles::photoFile(n)), QSize(80, 60), grey, grey);
        album.state.photos.append(PhotoRow{QStringLiteral("p%1").arg(n), QStringLiteral("/p%1.jpg").arg(n)});
    }
    QTemporaryDir inputs;
    for (const char* name : {"one", "two"}) {
        const QString song = inputs.filePath(QStringLiteral("%1.wav").arg(name));
        mcltest::makeTone(song, 3.0);
        album.state.music.append(MusicRow{QString::fromLatin1(name), song, QStringLiteral("00:03")});
    }
    // Song 1: "HELLO" for its second second, then a blank line. Song 2: a
    // line that would be markup if it were read as HTML.
    testing_support::writeFile(inputs.filePath("one.lrc"), "[ti:One]\n[00:01.00]HELLO\n[00:02.00] \n");
    testing_support::writeFile(inputs.filePath("two.lrc"), "[00:01.00]<b>&\n");
    album.state.lyrics = {{QStringLiteral("one"), inputs.filePath("one.lrc")},
                          {QStringLiteral("two"), inputs.filePath("two.lrc")}};
    ASSERT_TRUE(ChooseLyricColor(album.state.lyricStyle, 5));  // magenta
    ASSERT_TRUE(ChooseLyricSize(album.state.lyricStyle, 21));  // 24 points
    album.state.musicSeconds = 6.0;
    album.state.syncMode = SyncMusicLength;
    album.state.tvStandard = QStringLiteral("PAL");

    QTemporaryDir out;
    LaunchOutcome launch =
        PrepareLaunch(album.state, *FormatCommandFor(QStringLiteral("VCD")), out.filePath("lyrics"), 75, 0);
    ASSERT_FALSE(launch.refusal) << launch.refusal->text.toStdString();
    QStringList problems;
    Production::Hooks hooks;
    hooks.lyricProblem = [&](const QString& message) { problems << message; };
    Production production(album.state, RealConversionLibrary(), std::move(launch.plan), ClarityStandard, hooks);
    ASSERT_TRUE(production.PrepareProduction());
    production.FillSourceListsAndConvert();
    ASSERT_EQ(production.ending(), Production::Ending::Completed) << production.message().toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    const std::vector<QImage> frames = decodeRgb(production.outputPath(), 352, 288);
    ASSERT_GT(frames.size(), 125u);
    struct Expectation {
        int frame;
        bool shown;
        int minColumns;  // the line's width when shown
    };
    // HELLO (song 1, second 1) and "<b>&" (song 2, second 1).
    const Expectation expectations[] = {{0, false, 0},  {24, false, 0}, {25, true, 40},  {49, true, 40}, {50, false, 0},
                                        {75, false, 0}, {99, false, 0}, {100, true, 30}, {124, true, 30}};
    for (const Expectation& e : expectations) {
        const LyricInk ink = lyricInk(unfaded(frames, size_t(e.frame)), magentaInk);
        if (e.shown) {
            // Four characters of "<b>&" are far wider than "&" alone would be.
            EXPECT_GE(ink.columns, e.minColumns) << "frame " << e.frame;
            EXPECT_GE(ink.pixels, 60) << "frame " << e.frame;
        } else {
            EXPECT_LT(ink.pixels, 5) << "frame " << e.frame;
        }
    }
}

bool yellowInk(QRgb p) { return qRed(p) > 170 && qGreen(p) > 170 && qBlue(p) < 120; }

// The contrast ratio between the line's letters (yellow ink) in `area` and
// the pixels around them; 0 when no letters are found.
double letterContrast(const QImage& frame, const QRect& area) {
    return testing_support::letterContrast(frame, area, yellowInk);
}

// A yellow line over a white photo in the album produced: with the lyric
// outline (the default) its letters stand out of the white around them;
// with the outline switched off they hardly do.
TEST(LyricsInProduction, OutlineKeepsALineLegibleOnAWhitePhoto) {
    using namespace album;
    using namespace album::production;
    const auto produce = [](bool outline) {
        productiontest::AlbumFolder album;
        moviemaker::EffectsDesign design;
        design.name = QStringLiteral("outline");
        design.totalFrames = 50;
        design.groupPhotoCounts = {1};
        design.groupEndFrames = {50};
        const moviemaker::EffectsMovie movie = moviemaker::BuildEffectsMovie(design);
        album.setEffectsMovieBytes(movie.swf);
        album.state.groups = movie.groups;
        albumtest::writePhoto(album.path(workfiles::photoFile(1)), QSize(400, 300), Qt::white, Qt::white);
        album.state.photos.append(PhotoRow{QStringLiteral("p1"), QStringLiteral("/p1.jpg")});
        QTemporaryDir inputs;
        const QString song = inputs.filePath("song.wav");
        // Four seconds, so that frame 30 comes before the fading last two.
        mcltest::makeTone(song, 4.0);
        album.state.music.append(MusicRow{QStringLiteral("song"), song, QStringLiteral("00:04")});
        testing_support::writeFile(inputs.filePath("song.lrc"), "[00:00.00]HELLO\n");
        album.state.lyrics = {{QStringLiteral("song"), inputs.filePath("song.lrc")}};
        EXPECT_TRUE(ChooseLyricColor(album.state.lyricStyle, 6));  // yellow
        EXPECT_TRUE(ChooseLyricSize(album.state.lyricStyle, 25));  // 28 points
        ChooseLyricWeight(album.state.lyricStyle, LyricWeight::Bold);
        album.state.lyricStyle.y = QStringLiteral("125");
        if (!outline) ChooseLyricOutline(album.state.lyricStyle, false);
        album.state.musicSeconds = 4.0;
        album.state.syncMode = SyncMusicLength;
        album.state.tvStandard = QStringLiteral("PAL");

        QTemporaryDir out;
        LaunchOutcome launch =
            PrepareLaunch(album.state, *FormatCommandFor(QStringLiteral("VCD")), out.filePath("outline"), 50, 0);
        EXPECT_FALSE(launch.refusal);
        Production production(album.state, RealConversionLibrary(), std::move(launch.plan), ClarityStandard, {});
        EXPECT_TRUE(production.PrepareProduction());
        production.FillSourceListsAndConvert();
        EXPECT_EQ(production.ending(), Production::Ending::Completed) << production.message().toStdString();
        const std::vector<QImage> frames = decodeRgb(production.outputPath(), 352, 288);
        return frames.size() > 30 ? frames[30] : QImage();
    };
    // The line's area, on the white photo in the middle of the picture.
    const QRect area(96, 124, 160, 44);
    const QImage plain = produce(false);
    ASSERT_FALSE(plain.isNull());
    for (const QPoint corner : {area.topLeft(), area.bottomRight()})
        ASSERT_GT(qGray(plain.pixel(corner)), 225) << "the line's area lies on the white photo";
    const double without = letterContrast(plain, area);
    EXPECT_GT(without, 0) << "the letters are drawn";
    EXPECT_LT(without, 1.6);
    const QImage outlined = produce(true);
    ASSERT_FALSE(outlined.isNull());
    EXPECT_GE(letterContrast(outlined, area), 4.5);
}

// The command line hands lyric file k to song k: a line of the 4-second
// sample song shows from its second in the default white.
TEST(CommandLine, LyricsGoWithTheirSongs) {
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("album.mpg"));
    testing_support::writeFile(out.filePath("song.lrc"), "[00:01.50]HELLO\n[00:02.00] \n");
    const ToolResult r = make({"--make", file, "--template", sample().templateFile, "--photos", sample().redPhoto,
                               sample().bluePhoto, "--music", sample().song, "--lyrics", out.filePath("song.lrc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<QImage> frames = decodeRgb(file, 352, 288);
    ASSERT_GT(frames.size(), 60u);
    EXPECT_LT(lyricInk(unfaded(frames, 24), whiteInk).pixels, 5);
    EXPECT_GE(lyricInk(unfaded(frames, 25), whiteInk).pixels, 20);
    EXPECT_GE(lyricInk(unfaded(frames, 49), whiteInk).pixels, 20);
    EXPECT_LT(lyricInk(unfaded(frames, 50), whiteInk).pixels, 5);
}

// Songs 1 and 2 with lyrics, song 3 without, and an outro: song 2's line is
// gone while song 3 plays, and the outro's picture of the album's last frame
// carries no line.
TEST(CommandLine, ALyricLineEndsWithItsSong) {
    QTemporaryDir out;
    QStringList songs, lyrics;
    for (const char* name : {"one", "two", "three"}) {
        songs << out.filePath(QStringLiteral("%1.wav").arg(name));
        mcltest::makeTone(songs.last(), 1.0);
    }
    for (const char* name : {"one", "two"}) {
        lyrics << out.filePath(QStringLiteral("%1.lrc").arg(name));
        testing_support::writeFile(lyrics.last(), "[00:00]" + QByteArray(name).toUpper() + "\n");
    }
    const QString outro = out.filePath(QStringLiteral("outro.mpg"));
    QImage sampleBackground(352, 288, QImage::Format_RGB32);
    sampleBackground.fill(Qt::gray);
    ASSERT_TRUE(
        moviemaker::PackOutro(moviemaker::OutroDesign{QStringLiteral("outro"), 0, 30}, sampleBackground, outro));
    const QString file = out.filePath(QStringLiteral("album.mpg"));
    const ToolResult r =
        make(QStringList{"--make", file, "--template", sample().templateFile, "--photos", sample().redPhoto,
                         sample().bluePhoto, "--sync", "music", "--outro", outro, "--music"} +
             songs + QStringList{"--lyrics"} + lyrics);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<QImage> frames = decodeRgb(file, 352, 288);
    ASSERT_GT(frames.size(), 75u);
    // Output frame n shows the lyric clock of n frames: song 1 from 0, song 2
    // from 25, song 3 from 50.
    EXPECT_GE(lyricInk(frames[10], whiteInk).pixels, 20) << "song 1's line";
    EXPECT_GE(lyricInk(frames[40], whiteInk).pixels, 20) << "song 2's line";
    for (int f : {52, 60, 70}) EXPECT_LT(lyricInk(frames[size_t(f)], whiteInk).pixels, 5) << "song 3: frame " << f;
    const QImage still(sample().systemDir + QStringLiteral("/qorvix_1/") + album::workfiles::OutroStillJpeg);
    ASSERT_FALSE(still.isNull());
    EXPECT_LT(lyricInk(still.scaled(352, 288), whiteInk).pixels, 5) << "the outro's picture";
}

}  // namespace

namespace {

// Permission bits of the regular files below `folder` (recursively).
QMap<QString, mode_t> fileModes(const QString& folder) {
    QMap<QString, mode_t> modes;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info = {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0) modes.insert(path, info.st_mode & 07777);
    }
    return modes;
}

}  // namespace

// What the album maker writes (the album, the installed template's movies and
// every other work file) follows the user's umask and so is never open to
// others when the user says so; and nothing is left behind in the temporary
// folder.
TEST(CommandLine, WritesWithTheUsersPermissionsAndLeavesNoTemporaryFiles) {
    QTemporaryDir out, tmp;
    ASSERT_TRUE(out.isValid() && tmp.isValid());
    const QString file = out.filePath(QStringLiteral("private.mpg"));
    const QStringList environment = sample().environment() << QStringLiteral("TMPDIR=") + tmp.path();
    const mode_t userMask = ::umask(077);
    const ToolResult r = mcltest::runTool(QStringLiteral(ALBUM_MAKER_PROGRAM),
                                          {"--make", file, "--template", sample().templateFile, "--photos",
                                           sample().redPhoto, sample().bluePhoto, "--format", "vcd"},
                                          QString(), environment);
    ::umask(userMask);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QMap<QString, mode_t> outputs = fileModes(out.path());
    EXPECT_EQ(outputs.keys(), QStringList{file});  // no unfinished or temporary file beside it
    const QMap<QString, mode_t> work = fileModes(sample().systemDir);
    EXPECT_TRUE(
        work.contains(sample().systemDir + QStringLiteral("/qorvix_1/") + album::workfiles::effectsMovieCopy(1)))
        << "the template's movie was not installed";
    for (auto it = outputs.constBegin(); it != outputs.constEnd(); ++it)
        EXPECT_EQ(it.value() & 077, 0u) << it.key().toStdString() << " mode " << std::oct << it.value();
    for (auto it = work.constBegin(); it != work.constEnd(); ++it)
        EXPECT_EQ(it.value() & 077, 0u) << it.key().toStdString() << " mode " << std::oct << it.value();
    EXPECT_EQ(fileModes(tmp.path()).size(), 0) << "files left in the temporary folder";
}

namespace {

// ---- album files --------------------------------------------------------------

// Every frame of `made` against the same frame of `expected`: as many, each
// at least 45 dB.
void expectSameVideo(const QString& expected, const QString& made) {
    const std::vector<QImage> a = decodeRgb(expected, 352, 288);
    const std::vector<QImage> b = decodeRgb(made, 352, 288);
    ASSERT_GT(a.size(), 100u);
    ASSERT_EQ(a.size(), b.size());
    double worst = 99.0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::min(worst, productiontest::psnr(a[i], b[i]));
    EXPECT_GE(worst, 45.0) << made.toStdString();
}

// A folder holding an album's every kind of source, as a user keeps one.
struct AlbumFolderOfSources {
    QTemporaryDir parent;
    QString folder;
    QStringList options;  // the album as --make and --save-album options

    AlbumFolderOfSources() {
        folder = parent.filePath(QStringLiteral("我的相册"));
        QDir().mkpath(folder);
        const auto at = [this](const char* name) { return folder + u'/' + QString::fromUtf8(name); };
        for (const QString& file : {sample().templateFile, sample().redPhoto, sample().bluePhoto, sample().song})
            QFile::copy(file, folder + u'/' + QFileInfo(file).fileName());
        writeIntro(at("intro.mpg"), 1);
        QImage background(352, 288, QImage::Format_RGB32);
        background.fill(Qt::gray);
        EXPECT_TRUE(moviemaker::PackOutro({QStringLiteral("outro"), 0, 30}, background, at("outro.mpg")));
        testing_support::writeFile(at("song.lrc"), "[00:00.20]第一句\n[00:01.60]第二句\n");
        options = QStringList{"--template",    at("test.avi"),
                              "--photos",      at("red.jpg"),
                              at("blue.jpg"),  at("red.jpg"),
                              "--music",       at("song.wav"),
                              "--lyrics",      at("song.lrc"),
                              "--sync",        "photos",
                              "--intro",       at("intro.mpg"),
                              "--outro",       at("outro.mpg"),
                              "--outro-text1", "再见\n朋友",
                              "--tv",          "pal",
                              "--format",      "vcd"};
    }
};

// Saved, then made from the album file by another run (a new process), the
// video is the one the options make; the same after the album's folder moved.
TEST(AlbumFiles, ASavedAlbumMakesTheSameVideoAlsoAfterItsFolderMoved) {
    AlbumFolderOfSources sources;
    QTemporaryDir out;
    const ToolResult direct = make(QStringList{"--make", out.filePath("direct.mpg")} + sources.options);
    ASSERT_EQ(direct.exitCode, 0) << direct.err.toStdString();

    const QString albumFile = sources.folder + QStringLiteral("/假期.pmalbum");
    const ToolResult saved =
        make(QStringList{"--save-album", sources.folder + QStringLiteral("/假期")} + sources.options);
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(saved.out.trimmed()), QStringLiteral("相册文件已保存: ") + albumFile);
    EXPECT_TRUE(saved.err.isEmpty()) << "no progress: nothing is made";
    ASSERT_TRUE(QFile::exists(albumFile));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"direct.mpg"});

    const ToolResult fromFile = make({"--make", out.filePath("fromfile"), "--album", albumFile});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    // The album's format (VCD) names the file.
    expectSameVideo(out.filePath("direct.mpg"), out.filePath("fromfile.mpg"));

    const QString moved = out.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().rename(sources.folder, moved));
    const ToolResult afterMove =
        make({"--make", out.filePath("moved.mpg"), "--album", moved + QStringLiteral("/假期.pmalbum")});
    ASSERT_EQ(afterMove.exitCode, 0) << afterMove.err.toStdString();
    EXPECT_FALSE(QString::fromLocal8Bit(afterMove.err).contains(QStringLiteral("不在了")))
        << afterMove.err.toStdString();
    expectSameVideo(out.filePath("direct.mpg"), out.filePath("moved.mpg"));
}

// The options given replace what the album holds; a photo that is gone is
// named on one line and the rest of the album is made.
TEST(AlbumFiles, OptionsReplaceWhatTheAlbumHoldsAndAMissingPhotoIsNamed) {
    QTemporaryDir folder;
    const QString red = folder.filePath("red.jpg");
    const QString blue = folder.filePath("blue.jpg");
    ASSERT_TRUE(QFile::copy(sample().redPhoto, red) && QFile::copy(sample().bluePhoto, blue));
    const QString albumFile = folder.filePath("a.pmalbum");
    const ToolResult saved =
        make({"--save-album", albumFile, "--template", sample().templateFile, "--photos", red, blue, "--tv", "pal"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();

    // NTSC instead of PAL, and only the blue photo.
    const ToolResult replaced =
        make({"--make", folder.filePath("ntsc.mpg"), "--album", albumFile, "--tv", "ntsc", "--photos", blue});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    const QJsonObject video = mcltest::firstStream(mcltest::probe(folder.filePath("ntsc.mpg")), "video");
    EXPECT_EQ(video["height"].toInt(), 240);
    const std::vector<QImage> frames = decodeRgb(folder.filePath("ntsc.mpg"), 64, 48);
    ASSERT_GT(frames.size(), 40u);
    EXPECT_TRUE(near(middleColour(frames[40]), kBlue, 60)) << middleColour(frames[40]).name().toStdString();

    ASSERT_TRUE(QFile::remove(blue));
    const ToolResult missing = make({"--make", folder.filePath("red.mp4"), "--album", albumFile});
    ASSERT_EQ(missing.exitCode, 0) << missing.err.toStdString();
    const QString err = QString::fromLocal8Bit(missing.err);
    const QString named = err.section(u'\n', 0, 0);
    EXPECT_TRUE(named.startsWith(QStringLiteral("Pelmaro2012: ")) && named.contains(blue) &&
                named.contains(QStringLiteral("不在了")))
        << missing.err.toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath("red.mp4")));
}

// Without a display and with a platform that needs one, an unknown option is
// still a one-line refusal with status 2, not an abort.
TEST(CommandLine, AnUnknownOptionIsRefusedWithoutADisplay) {
    const ToolResult r = mcltest::runTool(
        QStringLiteral(ALBUM_MAKER_PROGRAM), {"--colour", "red"}, QString(),
        {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY=")});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(r.err), QStringLiteral("Pelmaro2012: 没有 --colour 这个选项 (用法见 --help)\n"));
}

}  // namespace
