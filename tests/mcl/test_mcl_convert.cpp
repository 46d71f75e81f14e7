// Conversions: formats and their standards, the capture-file pattern of the
// album program, intro timing, abort, sound fitting and bad inputs.

#include "mclsession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <signal.h>
#include <sys/resource.h>

using namespace mcltest;

namespace {

double number(const QJsonObject& object, const char* key) { return object[key].toString().toDouble(); }

// Frame numbers of the first progress report of `status` and the first frame
// callback for `frame`: their positions in the event log (-1 when missing).
int positionOf(const Session& s, Event::Kind kind, int32_t status, int32_t frame) {
    // A Frame event matches on its frame alone, while a Progress event must also match the status,
    // so a report and a callback for the same number are found separately.
    for (size_t i = 0; i < s.events.size(); ++i)
        if (s.events[i].kind == kind && s.events[i].frame == frame &&
            (kind != Event::Progress || s.events[i].status == status))
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// One row per preset and TV standard: what ffprobe must report for the output, and which authoring
// tool must accept it.
struct FormatCase {
    const char* name;
    int32_t preset;
    int32_t tv;
    const char* videoCodec;
    const char* audioCodec;
    int width, height;  // 0: the first picture's size
    const char* rate;
    int sampleRate;
    const char* authoring;  // "dvd", "vcd2", "svcd" or nullptr
    int videoBitRate;       // 0: not fixed by the standard
    int audioBitRate;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class MclFormats : public ::testing::TestWithParam<FormatCase> {};

// Fifty copies of one picture give two seconds of pictures, and the tone one second of sound. Each
// stream property is compared with the row, the file must decode without errors, and disc outputs
// must also pass their authoring tool.
TEST_P(MclFormats, OutputFollowsTheStandard) {
    const FormatCase& c = GetParam();
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    ASSERT_TRUE(numberedPicture(0x5A).save(frame, "BMP"));
    makeTone(dir.filePath("tone.wav"), 1.0);
    const QString out = dir.filePath("out.mpg");

    Session s;
    s.addVideo(frame, 50);  // two seconds
    s.addAudio(dir.filePath("tone.wav"));
    ASSERT_EQ(s.convert(out, c.preset, c.tv), MCL_OK) << MclGetErrorStr();
    EXPECT_EQ(s.count(Event::Frame), 50);
    EXPECT_EQ(s.count(Event::Error), 0);

    const QJsonObject probed = probe(out);
    const QJsonObject video = firstStream(probed, "video");
    const QJsonObject audio = firstStream(probed, "audio");
    EXPECT_EQ(video["codec_name"].toString(), c.videoCodec);
    // A width or height of 0 in the row means the output keeps the picture's 320 x 240.
    EXPECT_EQ(video["width"].toInt(), c.width ? c.width : 320);
    EXPECT_EQ(video["height"].toInt(), c.height ? c.height : 240);
    EXPECT_EQ(video["r_frame_rate"].toString(), c.rate);
    if (c.authoring) {
        // The disc standards display 4:3 whatever their pixel grid; the
        // wide DVD 16:9 on the same grid.
        const double shape = c.preset == MCL_PRESET_DVD_WIDE ? 16.0 / 9.0 : 4.0 / 3.0;
        const QStringList dar = video["display_aspect_ratio"].toString().split(':');
        ASSERT_EQ(dar.size(), 2);
        // The ratio is read as two numbers and divided, so 4:3 and 16:9 compare within 0.01
        // however ffprobe writes the fraction.
        EXPECT_NEAR(dar[0].toDouble() / dar[1].toDouble(), shape, 0.01);
    }
    EXPECT_EQ(audio["codec_name"].toString(), c.audioCodec);
    EXPECT_EQ(audio["sample_rate"].toString().toInt(), c.sampleRate);
    EXPECT_EQ(audio["channels"].toInt(), 2);
    if (c.videoBitRate) {
        EXPECT_EQ(video["bit_rate"].toString().toInt(), c.videoBitRate);
    }
    if (c.audioBitRate) {
        EXPECT_EQ(audio["bit_rate"].toString().toInt(), c.audioBitRate);
    }
    EXPECT_EQ(decodeErrors(out), QByteArray());

    // Two seconds of pictures at the output rate: 29.97 a second repeats frames.
    const int expectedFrames = QString(c.rate) == "25/1" ? 50 : 60;
    // Decoding at 320 x 240 whatever size is stored makes every frame the same byte count, so the
    // frame count is exact.
    EXPECT_EQ(int(decodeGrey(out, 320, 240).size()), expectedFrames);
    EXPECT_NEAR(number(probed["format"].toObject(), "duration"), 2.0, 0.15);

    // dvdauthor takes VIDEO_FORMAT from its environment to tell PAL from NTSC. The first call adds
    // the title, the second with -T writes the table of contents, and the first VOB of title set 1
    // must then exist. A WARN line fails the case.
    if (c.authoring && QString(c.authoring) == "dvd") {
        const QStringList format = {c.tv == MCL_TV_PAL ? "VIDEO_FORMAT=PAL" : "VIDEO_FORMAT=NTSC"};
        const ToolResult r = runTool("dvdauthor", {"-o", dir.filePath("disc"), "-t", out}, dir.path(), format);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("WARN")) << r.err.toStdString();
        const ToolResult toc = runTool("dvdauthor", {"-o", dir.filePath("disc"), "-T"}, dir.path(), format);
        EXPECT_EQ(toc.exitCode, 0) << toc.err.toStdString();
        EXPECT_TRUE(QFile::exists(dir.filePath("disc/VIDEO_TS/VTS_01_1.VOB")));
    } else if (c.authoring) {
        const ToolResult r =
            runTool("vcdimager", {"-t", c.authoring, "-c", dir.filePath("v.cue"), "-b", dir.filePath("v.bin"), out},
                    dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray all = r.out + r.err;
        EXPECT_TRUE(all.contains("finished ok")) << all.toStdString();
        EXPECT_FALSE(all.contains("WARN")) << all.toStdString();
    }
}

// The last argument names each instance after its row, so a failure shows as DvdPal, for example,
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Presets, MclFormats,
                         ::testing::Values(FormatCase{"VcdPal", MCL_PRESET_VCD, MCL_TV_PAL, "mpeg1video", "mp2", 352,
                                                      288, "25/1", 44100, "vcd2", 1150000, 224000},
                                           FormatCase{"VcdNtsc", MCL_PRESET_VCD, MCL_TV_NTSC, "mpeg1video", "mp2", 352,
                                                      240, "30000/1001", 44100, "vcd2", 1150000, 224000},
                                           FormatCase{"SvcdPal", MCL_PRESET_SVCD, MCL_TV_PAL, "mpeg2video", "mp2", 480,
                                                      576, "25/1", 44100, "svcd", 0, 224000},
                                           FormatCase{"SvcdNtsc", MCL_PRESET_SVCD, MCL_TV_NTSC, "mpeg2video", "mp2",
                                                      480, 480, "30000/1001", 44100, "svcd", 0, 224000},
                                           FormatCase{"DvdPal", MCL_PRESET_DVD, MCL_TV_PAL, "mpeg2video", "ac3", 720,
                                                      576, "25/1", 48000, "dvd", 0, 448000},
                                           FormatCase{"DvdNtsc", MCL_PRESET_DVD, MCL_TV_NTSC, "mpeg2video", "ac3", 720,
                                                      480, "30000/1001", 48000, "dvd", 0, 448000},
                                           FormatCase{"DvdWidePal", MCL_PRESET_DVD_WIDE, MCL_TV_PAL, "mpeg2video",
                                                      "ac3", 720, 576, "25/1", 48000, "dvd", 0, 448000},
                                           FormatCase{"DvdWideNtsc", MCL_PRESET_DVD_WIDE, MCL_TV_NTSC, "mpeg2video",
                                                      "ac3", 720, 480, "30000/1001", 48000, "dvd", 0, 448000},
                                           FormatCase{"Mp4Pal", MCL_PRESET_MP4, MCL_TV_PAL, "h264", "aac", 0, 0, "25/1",
                                                      48000, nullptr, 0, 0},
                                           FormatCase{"Mp4Ntsc", MCL_PRESET_MP4, MCL_TV_NTSC, "h264", "aac", 0, 0,
                                                      "30000/1001", 48000, nullptr, 0, 0},
                                           FormatCase{"AviWithoutPreset", MCL_PRESET_NONE, MCL_TV_PAL, "mpeg4", "mp3",
                                                      0, 0, "25/1", 44100, nullptr, 0, 0}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// One capture file stands for all 50 entries and is overwritten from the frame callback, so each
// output frame must take whatever picture is on disk at its own turn.
TEST(MclConvert, CaptureFileRewrittenForEveryFrameKeepsItsOrder) {
    QTemporaryDir dir;
    const QString capture = dir.filePath("lswj.bmp");
    ASSERT_TRUE(numberedPicture(0).save(capture, "BMP"));
    const QString out = dir.filePath("out.avi");

    Session s;
    s.addVideo(capture, 50);
    EXPECT_EQ(MclListGetFrameCount(s.videoList), 50);
    // As the album program does: the picture of frame k + 1 is written while
    // frame k is being made.
    s.onFrame = [&](int32_t, int32_t frame) { numberedPicture(frame + 1).save(capture, "BMP"); };
    ASSERT_EQ(s.convert(out), MCL_OK) << MclGetErrorStr();

    const std::vector<QByteArray> frames = decodeGrey(out, 320, 240);
    ASSERT_EQ(frames.size(), 50u);
    // Output frame i must read number i: frame 0 from the file saved before the run, each later
    // one from the save made in the previous callback.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(pictureNumber(frames[i], 320, 240), i) << "output frame " << i;

    // Progress: preparing first, a frame report before every frame callback
    // with the same number, done last.
    ASSERT_FALSE(s.events.empty());
    // The log must open with MCL_STATUS_PREPARING and close with MCL_STATUS_DONE at frame 50, one
    // past the last frame number.
    EXPECT_EQ(s.events.front().kind, Event::Progress);
    EXPECT_EQ(s.events.front().status, MCL_STATUS_PREPARING);
    EXPECT_EQ(s.events.back().kind, Event::Progress);
    EXPECT_EQ(s.events.back().status, MCL_STATUS_DONE);
    EXPECT_EQ(s.events.back().frame, 50);
    // For every frame, the callback must come directly after the first FRAME report of that
    // number, with nothing logged between them.
    for (int i = 0; i < 50; ++i) {
        const int report = positionOf(s, Event::Progress, MCL_STATUS_FRAME, i);
        const int callback = positionOf(s, Event::Frame, 0, i);
        ASSERT_GE(report, 0) << i;
        EXPECT_EQ(callback, report + 1) << i;
    }
    // The elapsed time stays readable after the run and is above zero.
    EXPECT_GT(MclGetElapsedTime(s.converter), 0.0);
}

// The movie heads both lists: its 50 frames come first in the pictures, and in the sound it stands
// for two seconds of silence before the song.
TEST(MclConvert, IntroFirstInBothListsReportsItsFrameCountAsAFrame) {
    QTemporaryDir dir;
    const QString intro = dir.filePath("intro.mpg");
    makeMovie(intro, 2.0);
    const QString capture = dir.filePath("lswj.bmp");
    ASSERT_TRUE(numberedPicture(1).save(capture, "BMP"));
    makeTone(dir.filePath("song.mp3"), 1.0);

    Session s;
    s.addVideo(intro);
    const int32_t introFrames = MclListGetFrameCount(s.videoList);
    EXPECT_EQ(introFrames, 50);
    s.addVideo(capture, 10);
    s.addAudio(intro);
    s.addAudio(dir.filePath("song.mp3"));
    const QString out = dir.filePath("out.avi");
    ASSERT_EQ(s.convert(out), MCL_OK) << MclGetErrorStr();

    // Frame 50, the first after the intro, must still have its report directly before its
    // callback.
    const int report = positionOf(s, Event::Progress, MCL_STATUS_FRAME, introFrames);
    ASSERT_GE(report, 0);
    EXPECT_EQ(positionOf(s, Event::Frame, 0, introFrames), report + 1);
    // 50 intro frames and 10 captures make 60, and frame 50 is the first capture, numbered 1. At
    // 25 a second the pictures run 2.4 s, so the sound is 2 s of silence and the song's first 0.4
    // s.
    EXPECT_EQ(s.count(Event::Frame), 60);
    const std::vector<QByteArray> frames = decodeGrey(out, 320, 240);
    ASSERT_EQ(frames.size(), 60u);
    EXPECT_EQ(pictureNumber(frames[50], 320, 240), 1);
    // The intro has no sound: the song starts after it, and the track ends with the pictures.
    EXPECT_NEAR(number(firstStream(probe(out), "audio"), "duration"), 2.4, 0.1);
}

TEST(MclConvert, AMovieWhoseStatedLengthFallsShortShowsAllItsFrames) {
    // The MPEG muxer states 1.92 s for these 50 frames of 0.04 s.
    QTemporaryDir dir;
    // A flat green source at 25 a second for 2 s gives 50 frames. Both the callbacks and the
    // decoded output must count all 50, not the 48 that 1.92 s at 0.04 s a frame would give.
    const QString movie = dir.filePath("short-stated.mpg");
    const ToolResult made = runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=green:s=352x288:r=25",
                                               "-t", "2", "-c:v", "mpeg1video", movie});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    Session s;
    s.addVideo(movie);
    const QString out = dir.filePath("out.avi");
    ASSERT_EQ(s.convert(out), MCL_OK) << MclGetErrorStr();
    EXPECT_EQ(s.count(Event::Frame), 50);
    // A tiny decode size is enough to count frames.
    EXPECT_EQ(decodeGrey(out, 32, 24).size(), 50u);
}

// An abort case pairs a preset with the file extension that goes with it.
struct AbortCase {
    const char* name;
    int32_t preset;
    const char* extension;
};

void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

class MclAbortFormats : public ::testing::TestWithParam<AbortCase> {};

// 250 pictures and a ten-second tone would run ten seconds. The abort is called in the callback of
// frame 9, so frames 0 to 9 are made, and any callback after that fails the case.
TEST_P(MclAbortFormats, AbortFromTheFrameCallbackLeavesAPlayableFile) {
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    ASSERT_TRUE(numberedPicture(3).save(frame, "BMP"));
    makeTone(dir.filePath("tone.wav"), 10.0);
    const QString out = dir.filePath(QString("out.") + GetParam().extension);

    Session s;
    s.addVideo(frame, 250);
    s.addAudio(dir.filePath("tone.wav"));
    s.onFrame = [&](int32_t, int32_t number) {
        if (number == 9) {
            EXPECT_EQ(MclAbort(s.converter), MCL_OK);
        }
        EXPECT_LE(number, 9) << "frames after the abort";
    };
    // An abort is not an error: convert returns MCL_ABORTED, yet the error state stays MCL_OK, and
    // the last progress report is still DONE.
    EXPECT_EQ(s.convert(out, GetParam().preset), MCL_ABORTED);
    EXPECT_EQ(MclGetError(), MCL_OK);
    EXPECT_EQ(s.events.back().status, MCL_STATUS_DONE);
    EXPECT_EQ(decodeErrors(out), QByteArray());
    // The file is finished cleanly with the 10 frames made, which is 0.4 s at 25 a second.
    EXPECT_EQ(decodeGrey(out, 320, 240).size(), 10u);
    EXPECT_NEAR(number(probe(out)["format"].toObject(), "duration"), 0.4, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Formats, MclAbortFormats,
                         ::testing::Values(AbortCase{"Avi", MCL_PRESET_NONE, "avi"},
                                           AbortCase{"Dvd", MCL_PRESET_DVD, "mpg"},
                                           AbortCase{"Mp4", MCL_PRESET_MP4, "mp4"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Against three seconds of pictures, a one-second tone must be padded with silence and a
// six-second one cut, both to an audio track of 3.0 s within 0.06.
TEST(MclConvert, SoundIsCutOrPaddedToEndWithThePictures) {
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    ASSERT_TRUE(numberedPicture(7).save(frame, "BMP"));
    makeTone(dir.filePath("short.wav"), 1.0);
    makeTone(dir.filePath("long.mp3"), 6.0);
    struct Case {
        const char* sound;
        const char* tail;  // is the last second sound or silence
    } cases[] = {{"short.wav", "silence"}, {"long.mp3", "sound"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        const QString out = dir.filePath(QString(c.sound) + ".avi");
        Session s;
        s.addVideo(frame, 75);  // three seconds
        s.addAudio(dir.filePath(c.sound));
        ASSERT_EQ(s.convert(out), MCL_OK) << MclGetErrorStr();
        EXPECT_NEAR(number(firstStream(probe(out), "audio"), "duration"), 3.0, 0.06);
        // Every picture in its own place: no empty chunk ahead of the sound
        // encoder's lead-in, and not one frame more than given.
        const ToolResult packets = runTool(
            "ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts", "-of", "csv=p=0", out});
        // The video packet timestamps must start 0, 1, 2 and make exactly 75 lines, one per
        // picture.
        EXPECT_TRUE(packets.out.startsWith("0\n1\n2\n")) << packets.out.left(40).toStdString();
        EXPECT_EQ(packets.out.count('\n'), 75);
        // volumedetect over the sound from 2 s on decides sound or silence, and only the short
        // tone may leave the tail silent.
        const ToolResult level =
            runTool("ffmpeg", {"-v", "info", "-ss", "2", "-i", out, "-vn", "-af", "volumedetect", "-f", "null", "-"});
        const bool silent = level.err.contains("max_volume: -91");
        EXPECT_EQ(silent, QString(c.tail) == "silence") << level.err.toStdString();
    }
}

// The mean level in dB of the sound of `file` from `from` for `length` seconds.
double meanVolume(const QString& file, double from, double length) {
    // The mean level is read from ffmpeg's report on stderr: the number after the 13-character
    // "mean_volume: " label, up to the next space. If there is no label, 0 is returned.
    const ToolResult r = runTool("ffmpeg", {"-v", "info", "-ss", QString::number(from), "-t", QString::number(length),
                                            "-i", file, "-vn", "-af", "volumedetect", "-f", "null", "-"});
    const qsizetype at = r.err.indexOf("mean_volume: ");
    if (at < 0) return 0;
    return r.err.mid(at + 13).split(' ').first().toDouble();
}

// A fade-out set while converting (from the frame callback, as the end
// becomes known) falls to silence at its end, in each format's sample layout;
// the sound before it keeps its level.
TEST(MclConvert, SoundFadesOutToSilenceAtTheEndSet) {
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    ASSERT_TRUE(numberedPicture(7).save(frame, "BMP"));
    makeTone(dir.filePath("long.mp3"), 6.0);
    const struct {
        const char* name;
        int32_t preset;
        const char* extension;
    } cases[] = {{"avi", MCL_PRESET_NONE, "avi"},
                 {"vcd", MCL_PRESET_VCD, "mpg"},
                 {"dvd", MCL_PRESET_DVD, "mpg"},
                 {"mp4", MCL_PRESET_MP4, "mp4"}};
    // Each format gets the same four seconds of pictures and six-second tone, so the sound is also
    // cut at 4 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QStringLiteral("faded.") + c.extension);
        Session s;
        s.addVideo(frame, 100);  // four seconds
        s.addAudio(dir.filePath("long.mp3"));
        // Silent from 3 s on, after a second of fading.
        s.onFrame = [&](int32_t, int32_t f) {
            // The fade is set at frame 10, 0.4 s in, while conversion runs. It ends at 3 *
            // MCL_SAMPLE_RATE samples, the 3 s mark, after MCL_SAMPLE_RATE samples of fading, so
            // it starts at 2 s.
            if (f == 10) EXPECT_EQ(MclAudioSetFadeOut(s.converter, 3 * MCL_SAMPLE_RATE, MCL_SAMPLE_RATE), MCL_OK);
        };
        ASSERT_EQ(s.convert(out, c.preset), MCL_OK) << MclGetErrorStr();
        // The level from 0.5 to 1.5 s, before the fade, is the reference, bounded so that it must
        // be a real tone.
        const double full = meanVolume(out, 0.5, 1.0);
        EXPECT_LT(full, -5) << "the tone is heard";
        EXPECT_GT(full, -40) << "the tone is heard";
        // At 2.5 s, half way through the fade, the amplitude is half, about 6 dB down. By 2.9 s
        // the level must be more than 15 dB down, and from 3.2 s below -70 dB.
        EXPECT_NEAR(meanVolume(out, 2.4, 0.2), full - 6, 2) << "half way, half the level";
        EXPECT_LT(meanVolume(out, 2.8, 0.2), full - 15) << "near the end";
        EXPECT_LT(meanVolume(out, 3.2, 0.6), -70) << "silent after it";
    }
    // Handle 0 is not a converter.
    EXPECT_EQ(MclAudioSetFadeOut(0, 1, 1), MCL_EINVAL);
}

// Two bad pictures and two bad sounds give four failures, each reported once through the error
// callback, and each callback must find the answer already set to skip. The two good pictures
// still make two frames in a file that decodes cleanly.
TEST(MclConvert, BadInputsAreReportedAndTheConversionGoesOn) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.bmp");
    ASSERT_TRUE(numberedPicture(9).save(good, "BMP"));
    const QString corrupt = dir.filePath("corrupt.bmp");
    {
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Starts like a bitmap but holds no picture.
        f.write("BM\x10\x00\x00\x00 this is not a bitmap at all");
    }
    const QString noise = dir.filePath("noise.wav");
    {
        QFile f(noise);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three thousand identical bytes with no sound-file header.
        f.write(QByteArray(3000, '\x42'));
    }
    makeTone(dir.filePath("tone.wav"), 1.0);

    const QString out = dir.filePath("out.avi");
    Session s;
    s.addVideo(good);
    s.addVideo(dir.filePath("missing.bmp"));
    s.addVideo(corrupt);
    s.addVideo(good);
    s.addAudio(dir.filePath("missing.mp3"));
    s.addAudio(noise);
    s.addAudio(dir.filePath("tone.wav"));
    s.onError = [](int32_t, int32_t* answer) { EXPECT_EQ(*answer, MCL_ANSWER_SKIP); };
    EXPECT_EQ(s.convert(out), MCL_OK);
    EXPECT_EQ(s.count(Event::Error), 4);
    // The conversion succeeds, yet the error state stays set by the skipped inputs.
    EXPECT_NE(MclGetError(), MCL_OK);
    EXPECT_STRNE(MclGetErrorStr(), "");
    EXPECT_EQ(decodeErrors(out), QByteArray());
    EXPECT_EQ(decodeGrey(out, 320, 240).size(), 2u);

    // Answering "abort" ends the conversion at the failure with its code,
    // and the file made so far is finished.
    const QString stopped = dir.filePath("stopped.avi");
    Session t;
    t.addVideo(good);
    t.addVideo(dir.filePath("missing.bmp"));
    t.addVideo(good);
    // Answering abort at the missing picture ends the run with that failure's code, MCL_EOPEN,
    // after the one good frame before it.
    t.onError = [](int32_t, int32_t* answer) { *answer = MCL_ANSWER_ABORT; };
    EXPECT_EQ(t.convert(stopped), MCL_EOPEN);
    EXPECT_EQ(t.count(Event::Frame), 1);
    EXPECT_EQ(decodeErrors(stopped), QByteArray());

    // An output that cannot be created, or a disk that fills up, is a
    // failure, reported once.
    for (const QString& target : {dir.filePath("no/such/folder/out.avi"), QString("/dev/full")}) {
        SCOPED_TRACE(target.toStdString());
        Session u;
        u.addVideo(good, 30);
        EXPECT_EQ(u.convert(target), MCL_EOUTPUT);
        EXPECT_EQ(u.count(Event::Error), 1);
        EXPECT_EQ(MclGetError(), MCL_EOUTPUT);
    }
}

// An encoder that holds its pictures back (H.264 looks ahead) writes them all
// while it is flushed at the end: a disk that fills up then (here a file size
// limit the pictures pass) is an output failure, told as such.
TEST(MclConvert, AFullDiskAtTheFinalFlushIsAnOutputFailure) {
    // Random noise at 704 x 576 barely compresses, so eight pictures pass the size limit. The
    // fixed seed makes the same picture on every run.
    QTemporaryDir dir;
    const QString noise = dir.filePath("noise.bmp");
    QImage picture(704, 576, QImage::Format_RGB32);
    std::srand(7);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(std::rand() % 256, std::rand() % 256, std::rand() % 256));
    ASSERT_TRUE(picture.save(noise, "BMP"));
    Session s;
    s.addVideo(noise, 8);
    int32_t frames = 0;
    s.onFrame = [&](int32_t, int32_t) { ++frames; };

    // Writes past 256 KiB fail as on a full disk, instead of ending the program.
    struct rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write fails with EFBIG instead.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the saved limits can be put back.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t result = s.convert(dir.filePath("full.mp4"), MCL_PRESET_MP4);
    // The error text is copied right after the run, before the limit and the signal handler are
    // restored.
    const std::string error = MclGetErrorStr();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(result, MCL_EOUTPUT) << error;
    // All eight callbacks must have run, so the failure came at the final flush and not while
    // pictures were taken.
    EXPECT_EQ(frames, 8) << "every picture was taken before the end";
}

// Another thread aborts a running conversion and reads its clock while it
// runs: the abort is honoured and never reaches the next conversion, and the
// clock reads a time of this program's conversions.
TEST(MclConvert, AbortAndClockFromAnotherThread) {
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    ASSERT_TRUE(numberedPicture(1, QSize(64, 48)).save(frame, "BMP"));
    Session s;
    s.addVideo(frame, 6);
    // quit stops the other thread; abortWanted passes it a request, and abortSent tells the frame
    // callback the request was carried out, so the abort is always called while frame 2 is being
    // made.
    std::atomic<bool> quit{false}, abortWanted{false}, abortSent{false};
    std::atomic<double> largest{0.0};
    // Polls the shared converter's clock without pause and keeps the largest value seen; each run
    // resets it to zero.
    std::thread other([&] {
        while (!quit) {
            const double elapsed = MclGetElapsedTime(s.converter);
            if (elapsed > largest) largest = elapsed;
            if (abortWanted.exchange(false)) {
                MclAbort(s.converter);
                abortSent = true;
            }
        }
    });
    // Forty runs alternate between aborted (even) and complete (odd), so an abort carried over
    // into the next conversion would show as a short odd run.
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE(run);
        const bool abort = run % 2 == 0;
        largest = 0.0;
        s.events.clear();
        s.onFrame = [&](int32_t, int32_t number) {
            // Only at frame 2 of an aborting run: ask the other thread, then spin until it has
            // called MclAbort, so frames 0, 1 and 2 are made and no more.
            if (!abort || number != 2) return;
            abortSent = false;
            abortWanted = true;
            while (!abortSent) std::this_thread::yield();
        };
        const QString out = dir.filePath(QString("run%1.avi").arg(run));
        EXPECT_EQ(s.convert(out), abort ? MCL_ABORTED : MCL_OK);
        EXPECT_EQ(s.count(Event::Frame), abort ? 3 : 6);
        // No reading may exceed 30 s, which these six-frame runs cannot take.
        EXPECT_LT(largest.load(), 30.0);
    }
    quit = true;
    other.join();
}

// Inside the frame callback the image handle draws into a QImage passed as a paint device:
// stretched to fill 149 x 49, or fitted with its aspect kept in 200 x 100. A null device is
// refused.
TEST(MclConvert, FrameImageDrawsIntoAPaintDevice) {
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    QImage white(320, 240, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(frame, "BMP"));

    Session s;
    s.addVideo(frame);
    QImage stretched(149, 49, QImage::Format_RGB32);
    QImage fitted(200, 100, QImage::Format_RGB32);
    stretched.fill(Qt::red);
    fitted.fill(Qt::red);
    s.onFrame = [&](int32_t image, int32_t) {
        EXPECT_EQ(MclImgShowInRect(image, &stretched, 0, 0, 149, 49, MCL_SHOW_STRETCH), MCL_OK);
        EXPECT_EQ(MclImgShowInRect(image, &fitted, 0, 0, 200, 100, MCL_SHOW_KEEP_ASPECT), MCL_OK);
        EXPECT_EQ(MclImgShowInRect(image, nullptr, 0, 0, 10, 10, 0), MCL_EINVAL);
    };
    // DVD frames: a 4:3 picture on 720 x 576 pixels that are not square.
    ASSERT_EQ(s.convert(dir.filePath("out.mpg"), MCL_PRESET_DVD), MCL_OK) << MclGetErrorStr();
    ASSERT_EQ(s.count(Event::Frame), 1);
    auto isWhite = [](QRgb c) { return qGray(c) > 230; };
    auto isBlack = [](QRgb c) { return qGray(c) < 30; };
    // Stretched, the white reaches within two pixels of opposite corners.
    EXPECT_TRUE(isWhite(stretched.pixel(2, 2)));
    EXPECT_TRUE(isWhite(stretched.pixel(146, 46)));
    // 4:3 in a 2:1 box: 133 wide, centred, black bars beside it.
    EXPECT_TRUE(isWhite(fitted.pixel(100, 50)));
    // 4:3 at 100 rows is 133 wide, centred from column 33 to 166, so column 40 is inside the
    // picture and columns 10 and 190 fall in the bars.
    EXPECT_TRUE(isWhite(fitted.pixel(40, 50)));
    EXPECT_TRUE(isBlack(fitted.pixel(10, 50)));
    EXPECT_TRUE(isBlack(fitted.pixel(190, 50)));
    // The image is only lent to the callback.
    EXPECT_EQ(MclImgShowInRect(1, &fitted, 0, 0, 10, 10, 0), MCL_EINVAL);
}

// An 8:3 white picture on PAL VCD, decoded at 400 x 300 to view it at 4:3, fills the width and 150
// rows, centred between black bands over rows 0 to 75 and 225 to 300.
TEST(MclConvert, PicturesKeepTheirAspectInTheOutputFrame) {
    QTemporaryDir dir;
    const QString wide = dir.filePath("wide.png");
    QImage picture(640, 240, QImage::Format_RGB32);  // 8:3
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(wide, "PNG"));
    const QString out = dir.filePath("out.mpg");
    Session s;
    s.addVideo(wide, 3);
    ASSERT_EQ(s.convert(out, MCL_PRESET_VCD, MCL_TV_PAL), MCL_OK) << MclGetErrorStr();
    // Shown as 4:3, an 8:3 picture fills the width and half the height.
    const std::vector<QByteArray> frames = decodeGrey(out, 400, 300);
    ASSERT_EQ(frames.size(), 3u);
    // frames[1], a middle frame, with 400 bytes to a row.
    auto at = [&](int x, int y) { return static_cast<unsigned char>(frames[1][y * 400 + x]); };
    EXPECT_GT(at(200, 150), 200);
    EXPECT_GT(at(5, 150), 200);
    EXPECT_LT(at(200, 30), 40);
    EXPECT_LT(at(200, 270), 40);
}

// A frame size asked for holds whatever the first picture's size: a smaller
// first movie (an intro) is scaled up into it keeping its shape, and sizes
// the encoder cannot take are refused before anything runs.
TEST(MclConvert, TheFrameSizeAskedForHoldsWhateverComesFirst) {
    QTemporaryDir dir;
    const QString small = dir.filePath("small.png"), large = dir.filePath("large.png");
    QImage picture(320, 240, QImage::Format_RGB32);  // 4:3, as an intro
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(small, "PNG"));
    ASSERT_TRUE(numberedPicture(5, QSize(704, 576)).save(large, "PNG"));
    const QString out = dir.filePath("out.avi");
    Session s;
    // These sizes must be refused before any conversion: a zero or negative side, an odd width,
    // and a width of 8194, too large for the encoder.
    for (const auto& [width, height] : {std::pair{0, 2}, {3, 4}, {8194, 576}, {-2, 2}})
        EXPECT_EQ(MclVideoSetFrameSize(s.converter, width, height), MCL_EINVAL) << width << "x" << height;
    ASSERT_EQ(MclVideoSetFrameSize(s.converter, 704, 576), MCL_OK);
    s.addVideo(small, 2);
    s.addVideo(large, 2);
    ASSERT_EQ(s.convert(out), MCL_OK) << MclGetErrorStr();
    const QJsonObject video = firstStream(probe(out), QStringLiteral("video"));
    EXPECT_EQ(video.value("width").toInt(), 704);
    EXPECT_EQ(video.value("height").toInt(), 576);
    const std::vector<QByteArray> frames = decodeGrey(out, 704, 576);
    ASSERT_EQ(frames.size(), 4u);
    // The 4:3 picture in the 11:9 frame of square pixels: the full width,
    // with black bands of 24 rows above and below.
    auto at = [&](int x, int y) { return static_cast<unsigned char>(frames[0][y * 704 + x]); };
    // 704 wide at 4:3 needs 528 rows, and the 48 left of 576 split into 24 above and 24 below, so
    // rows 8 and 567 fall in the bands.
    EXPECT_GT(at(352, 288), 200);
    EXPECT_GT(at(4, 288), 200);
    EXPECT_LT(at(352, 8), 40);
    EXPECT_LT(at(352, 567), 40);
    // The large picture, the fourth frame, keeps its number through scaling.
    EXPECT_EQ(pictureNumber(frames[3], 704, 576), 5);
}

struct FillCase {
    const char* name;
    int32_t preset;
    int32_t tv;
    int pictureWidth, pictureHeight;
    int width, height;  // of the output
    bool fills;         // false: the picture stands between black bands left and right
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class MclDiscFill : public ::testing::TestWithParam<FillCase> {};

// A capture of the TV shape fills the disc frame edge to edge, whatever its
// storage size; a narrower picture gets black bands, and nothing of the
// picture or the scaler spills into them.
TEST_P(MclDiscFill, SolidPictureReachesTheEdgesOrLeavesCleanBands) {
    // The solid colour is saved as a BMP at the row's stored size and converted to three frames.
    // One frame is decoded to RGB, and colours match when each channel is within 24.
    const FillCase& c = GetParam();
    QTemporaryDir dir;
    const QString frame = dir.filePath("solid.bmp");
    QImage picture(c.pictureWidth, c.pictureHeight, QImage::Format_RGB888);
    const QColor colour(230, 200, 60);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(frame, "BMP"));
    const QString out = dir.filePath("out.mpg");
    Session s;
    s.addVideo(frame, 3);
    ASSERT_EQ(s.convert(out, c.preset, c.tv), MCL_OK) << MclGetErrorStr();

    const ToolResult r = runTool(
        "ffmpeg", {"-v", "error", "-i", out, "-an", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    // The byte count shows the output frame has the size the row expects.
    ASSERT_EQ(r.out.size(), qsizetype(c.width) * c.height * 3) << r.err.toStdString();
    auto pixel = [&](int x, int y) {
        const auto* p = reinterpret_cast<const unsigned char*>(r.out.constData()) + (y * c.width + x) * 3;
        return QColor(p[0], p[1], p[2]);
    };
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
               std::abs(a.blue() - b.blue()) < 24;
    };
    // Three rows near the top, middle and bottom are checked at the centre and at three columns on
    // each edge.
    for (int y : {2, c.height / 2, c.height - 3}) {
        EXPECT_TRUE(near(pixel(c.width / 2, y), colour)) << "centre, row " << y;
        for (int x : {0, 1, 4, c.width - 5, c.width - 2, c.width - 1}) {
            const QColor seen = pixel(x, y);
            if (c.fills)
                EXPECT_TRUE(near(seen, colour)) << "column " << x << ", row " << y << ": " << seen.name().toStdString();
            else
                EXPECT_TRUE(near(seen, Qt::black))
                    << "column " << x << ", row " << y << ": " << seen.name().toStdString();
        }
    }
    if (!c.fills) {
        // The bands end where the picture starts: no light seam beside it.
        const int band = c.width / 10;
        for (int x = 0; x < band; ++x) {
            EXPECT_TRUE(near(pixel(x, c.height / 2), Qt::black)) << "left band, column " << x;
            EXPECT_TRUE(near(pixel(c.width - 1 - x, c.height / 2), Qt::black))
                << "right band, column " << c.width - 1 - x;
        }
    }
}

// The large VCD capture is 704 x 576, twice the PAL VCD frame each way, and must fill it all the
// same.
INSTANTIATE_TEST_SUITE_P(
    Presets, MclDiscFill,
    ::testing::Values(FillCase{"VcdPalCapture", MCL_PRESET_VCD, MCL_TV_PAL, 352, 288, 352, 288, true},
                      FillCase{"VcdPalLargeCapture", MCL_PRESET_VCD, MCL_TV_PAL, 704, 576, 352, 288, true},
                      FillCase{"VcdNtscFourThree", MCL_PRESET_VCD, MCL_TV_NTSC, 320, 240, 352, 240, true},
                      FillCase{"SvcdPalCapture", MCL_PRESET_SVCD, MCL_TV_PAL, 352, 288, 480, 576, true},
                      FillCase{"DvdPalCapture", MCL_PRESET_DVD, MCL_TV_PAL, 352, 288, 720, 576, true},
                      FillCase{"DvdNtscFourThree", MCL_PRESET_DVD, MCL_TV_NTSC, 640, 480, 720, 480, true},
                      FillCase{"VcdPalNarrow", MCL_PRESET_VCD, MCL_TV_PAL, 300, 288, 352, 288, false},
                      FillCase{"DvdPalSquare", MCL_PRESET_DVD, MCL_TV_PAL, 300, 300, 720, 576, false},
                      // The wide DVD: a 16:9 picture of square pixels fills
                      // it, a capture of the 4:3 stage stands between bands.
                      FillCase{"DvdWidePalWide", MCL_PRESET_DVD_WIDE, MCL_TV_PAL, 1024, 576, 720, 576, true},
                      FillCase{"DvdWideNtscWide", MCL_PRESET_DVD_WIDE, MCL_TV_NTSC, 640, 360, 720, 480, true},
                      FillCase{"DvdWidePalStage", MCL_PRESET_DVD_WIDE, MCL_TV_PAL, 352, 288, 720, 576, false}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// Keep duration is set to 0 here directly, not through convert, which sets it to -1. The 30
// pictures must become exactly 30 NTSC frames, none repeated.
TEST(MclConvert, KeepDurationOffGivesOneOutputFramePerInputFrame) {
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    ASSERT_TRUE(numberedPicture(5).save(frame, "BMP"));
    const QString out = dir.filePath("out.mpg");
    Session s;
    s.addVideo(frame, 30);
    MclVideoSetKeepDuration(s.converter, 0);
    MclSetFormatPreset(s.converter, MCL_PRESET_VCD, MCL_TV_NTSC);
    MclVideoSetFileName(s.converter, out.toUtf8());
    ASSERT_EQ(MclConvert(s.converter), MCL_OK) << MclGetErrorStr();
    EXPECT_EQ(decodeGrey(out, 320, 240).size(), 30u);
}

// From inside the callback, the running converter refuses free, a second convert and a new preset
// with MCL_EBUSY, while the time estimate still answers. The run then finishes all three frames.
TEST(MclConvert, FreeingOrReconfiguringARunningConverterIsRefused) {
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    ASSERT_TRUE(numberedPicture(5).save(frame, "BMP"));
    Session s;
    s.addVideo(frame, 3);
    s.onFrame = [&](int32_t, int32_t) {
        EXPECT_EQ(MclFree(s.converter), MCL_EBUSY);
        EXPECT_EQ(MclConvert(s.converter), MCL_EBUSY);
        EXPECT_EQ(MclSetFormatPreset(s.converter, MCL_PRESET_DVD, MCL_TV_PAL), MCL_EBUSY);
        EXPECT_GE(MclGetRemainingTime(s.converter, 3, 0), 0.0);
    };
    EXPECT_EQ(s.convert(dir.filePath("out.avi")), MCL_OK);
    EXPECT_EQ(s.count(Event::Frame), 3);
}

TEST(MclConvert, RepeatedConversionsLeaveNoFilesOrThreadsOpen) {
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    ASSERT_TRUE(numberedPicture(5).save(frame, "BMP"));
    makeTone(dir.filePath("tone.mp3"), 0.5);
    // Counts entries of /proc/self/fd and /proc/self/task before and after twenty conversions
    // covering all five presets. A warm-up run comes first, so state that libraries keep once is
    // already part of the baseline.
    auto openFiles = [] {
        return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files).size();
    };
    auto threads = [] { return QDir("/proc/self/task").entryList(QDir::NoDotAndDotDot | QDir::Dirs).size(); };
    // One run first: libraries load and keep their own state once.
    {
        Session s;
        s.addVideo(frame, 5);
        ASSERT_EQ(s.convert(dir.filePath("warm.mp4"), MCL_PRESET_MP4), MCL_OK);
    }
    const auto files = openFiles();
    const auto running = threads();
    const int32_t presets[] = {MCL_PRESET_NONE, MCL_PRESET_VCD, MCL_PRESET_SVCD, MCL_PRESET_DVD, MCL_PRESET_MP4};
    for (int i = 0; i < 20; ++i) {
        Session s;
        s.addVideo(frame, 5);
        s.addAudio(dir.filePath("tone.mp3"));
        ASSERT_EQ(s.convert(dir.filePath(QString("run%1.out").arg(i)), presets[i % 5]), MCL_OK) << MclGetErrorStr();
    }
    EXPECT_EQ(openFiles(), files);
    EXPECT_EQ(threads(), running);
}

// One picture plus one repeated 24 times makes 25 frames, and the one-second tone 44100 samples.
// The printed lines must begin with those totals, report frame 24, and end with fixed text.
TEST(MclConvertTool, FillsTheListsFromTheCommandLine) {
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    ASSERT_TRUE(numberedPicture(5).save(frame, "BMP"));
    makeTone(dir.filePath("tone.wav"), 1.0);
    const QString out = dir.filePath("out.mpg");
    const ToolResult r =
        runTool(MCL_CONVERT_TOOL, {"--preset", "vcd", "--tv", "ntsc", "--video", frame, "--video-repeat", frame + ":24",
                                   "--audio", dir.filePath("tone.wav"), "-o", out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Total frames:  25\nTotal samples: 44100\nStarting conversion...\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Frame: 24, Sample: ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Processing time: 00:00:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("Conversion ended.\n"));
    // PAL would give 288, so a height of 240 shows the --tv ntsc option reached the preset.
    EXPECT_EQ(firstStream(probe(out), "video")["height"].toInt(), 240);

    const ToolResult bad = runTool(MCL_CONVERT_TOOL, {"--preset", "vhs", "-o", out});
    // An unknown preset name must end the tool with exit code 2.
    EXPECT_EQ(bad.exitCode, 2);
}

// With separate names, the pictures go to an AVI with no audio stream and the sound to an MP3. The
// five-second tone is cut to the two seconds of 50 pictures at 25 a second.
TEST(MclConvert, SoundCanGoToAFileOfItsOwn) {
    QTemporaryDir dir;
    const QString frame = dir.filePath("frame.bmp");
    ASSERT_TRUE(numberedPicture(5).save(frame, "BMP"));
    makeTone(dir.filePath("tone.wav"), 5.0);
    Session s;
    s.addVideo(frame, 50);
    s.addAudio(dir.filePath("tone.wav"));
    MclVideoSetFileName(s.converter, dir.filePath("pictures.avi").toUtf8());
    MclAudioSetFileName(s.converter, dir.filePath("sound.mp3").toUtf8());
    ASSERT_EQ(MclConvert(s.converter), MCL_OK) << MclGetErrorStr();
    const QJsonObject pictures = probe(dir.filePath("pictures.avi"));
    EXPECT_TRUE(firstStream(pictures, "audio").isEmpty());
    EXPECT_EQ(firstStream(pictures, "video")["codec_name"].toString(), "mpeg4");
    const QJsonObject sound = probe(dir.filePath("sound.mp3"));
    EXPECT_EQ(firstStream(sound, "audio")["codec_name"].toString(), "mp3");
    EXPECT_NEAR(number(sound["format"].toObject(), "duration"), 2.0, 0.1);
}
