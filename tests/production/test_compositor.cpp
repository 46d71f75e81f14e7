// The frame compositor and the whole production, with the conversion
// library's double recording every call.

#include "photofixtures.h"
#include "production/production.h"
#include "productionfixture.h"
#include "recordinglibrary.h"
#include "shell/workfiles.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace album;
using namespace album::production;
using productiontest::AlbumFolder;
using productiontest::RecordingLibrary;

namespace {

struct ListCase {
    const char* name;
    QString syncMode;
    int te;
    int to;  // 0: no outro
    int effectFrames;
    double musicSeconds;
    QStringList songDurations;  // one song "sN" per duration text
    int expectedVideoEntries;
    QStringList expectedSongs;  // the audio list, by song name
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class SourceLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(SourceLists, HoldOneCaptureEntryPerOutputFrame) {
    const ListCase& c = GetParam();
    AlbumFolder album;
    album.setEffectsMovie(c.te);
    album.addPhotos(4);
    if (c.to > 0) album.setOutroMovie(c.to);
    album.state.syncMode = c.syncMode;
    album.state.effectFrames = c.effectFrames;
    album.state.musicSeconds = c.musicSeconds;
    for (int i = 0; i < c.songDurations.size(); ++i)
        album.state.music.append(
            MusicRow{QStringLiteral("s%1").arg(i), QStringLiteral("/m/s%1.mp3").arg(i), c.songDurations[i]});

    FrameCompositor compositor(album.state, ClarityStandard, {});
    ASSERT_TRUE(compositor.PrepareProduction());
    QStringList video, audio;
    ASSERT_TRUE(compositor.FillSourceLists(video, audio));
    EXPECT_EQ(video.size(), c.expectedVideoEntries);
    EXPECT_EQ(video.count(album.path(workfiles::CaptureBitmap)), c.expectedVideoEntries);
    QStringList expectedAudio;
    for (const QString& song : c.expectedSongs) expectedAudio << QStringLiteral("/m/%1.mp3").arg(song);
    EXPECT_EQ(audio, expectedAudio) << "the songs from the photo part's first frame to the video's end";
    EXPECT_EQ(compositor.productionState(), StateStarted);
    // The first output frame is movie frame 0, already captured.
    EXPECT_TRUE(QFile::exists(album.path(workfiles::CaptureBitmap)));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SourceLists,
    ::testing::Values(
        // 4 s of video and a song of 6.5 s: once.
        ListCase{"OnePass", SyncTemplateLength, 100, 0, 0, 6.5, {"00:06"}, 100, {"s0"}},
        // 6.2 s with the outro and a song of 4.5 s: it starts over.
        ListCase{"OnePassWithOutro", SyncTemplateLength, 100, 50, 0, 4.5, {"00:04"}, 100 + 50 + 5, {"s0", "s0"}},
        // A song not measured is played once.
        ListCase{"OnePassUnmeasuredSong", SyncTemplateLength, 100, 0, 0, 0, {"00:00"}, 100, {"s0"}},
        ListCase{"PhotosWithRestartAllowance", SyncPhotoLength, 101, 0, 250, 0, {}, 251 + 10, {}},
        // 12.64 s with the outro; 3.5 + 4.5 s of songs: the first round, and
        // the second up to its second song.
        ListCase{"PhotosWithOutro",
                 SyncPhotoLength,
                 101,
                 50,
                 250,
                 8.0,
                 {"00:03", "00:04"},
                 251 + 10 + 50 + 5,
                 {"s0", "s1", "s0", "s1"}},
        ListCase{"PhotosWholePassesNeedNoAllowance", SyncPhotoLength, 101, 0, 200, 0, {}, 201, {}},
        ListCase{"PhotosNegativeLengthNoEntries", SyncPhotoLength, 101, 0, -3, 0, {}, 0, {}},
        // The music's 10 s and the restart's held frames, 10.44 s: the first
        // song starts again for the held frames.
        ListCase{"MusicLength", SyncMusicLength, 101, 0, 0, 10.0, {"00:05", "00:05"}, 251 + 10, {"s0", "s1", "s0"}},
        // 11.44 s with the outro: the song plays on through it.
        ListCase{
            "MusicLengthWithOutro", SyncMusicLength, 101, 20, 0, 10.0, {"00:10"}, 251 + 10 + 20 + 5, {"s0", "s0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With an intro, the intro movie leads both lists and nothing is composed
// until the library reports the output frame numbered IntroFrames: the
// intro's own frames come first, and a longer intro moves the start.
TEST(Compositor, AnIntroLeadsBothListsAndComposingStartsAtIntroFrames) {
    for (const int introFrames : {3, 7}) {
        SCOPED_TRACE(introFrames);
        AlbumFolder album;
        album.setEffectsMovie(100);
        album.addPhotos(3);
        album.setOutroMovie(20);
        album.state.introMovie = album.dir.filePath(QStringLiteral("intro.mpg"));
        album.state.introFrames = introFrames;
        album.state.music.append(MusicRow{QStringLiteral("s"), QStringLiteral("/m/s.mp3")});

        FrameCompositor compositor(album.state, ClarityStandard, {});
        ASSERT_TRUE(compositor.PrepareProduction());
        QStringList video, audio;
        ASSERT_TRUE(compositor.FillSourceLists(video, audio));
        EXPECT_EQ(video.size(), 1 + 100 + 20 + 5);
        EXPECT_EQ(video.first(), album.state.introMovie);
        EXPECT_EQ(video.count(album.path(workfiles::CaptureBitmap)), 100 + 20 + 5);
        EXPECT_EQ(audio, QStringList({album.state.introMovie, QStringLiteral("/m/s.mp3")}));
        EXPECT_TRUE(compositor.productionState().isEmpty());

        for (int frame = 0; frame < introFrames; ++frame) {
            compositor.OnFrameProgress(frame);
            EXPECT_EQ(compositor.ComposeFrame().end, FrameEnd::Running) << frame;
            EXPECT_EQ(compositor.captureCount(), 0) << frame;
            EXPECT_EQ(compositor.flashFrame(), -1) << frame;
        }
        compositor.OnFrameProgress(introFrames);
        EXPECT_EQ(compositor.productionState(), StateStarted);
        EXPECT_EQ(compositor.ComposeFrame().end, FrameEnd::Running);
        // The first composed frame shows movie frame 0 again, as without intro.
        EXPECT_EQ(compositor.captureCount(), 1);
        EXPECT_EQ(compositor.flashFrame(), 0);
    }
}

// Every composed frame says how it ended and the owner decides what follows:
// the album's end without an outro, the outro's last capture with one, and
// a capture that cannot be written, after which nothing more is composed.
TEST(Compositor, EachFrameSaysHowItEnded) {
    struct Case {
        const char* name;
        int outroFrames;  // 0: no outro
        bool unwritable;  // the capture file's place is taken by a folder
        int endingCall;   // the call that ends, counted from 0
        FrameEnd end;
    };
    const Case cases[] = {
        {"album complete without an outro", 0, false, 8, FrameEnd::AlbumComplete},
        // Nine captures of the main part, five held frames, then the outro's
        // four captures: the count reaches 9 + 4 - 1 at call 8 + 5 + 3.
        {"outro captured", 4, false, 16, FrameEnd::OutroCaptured},
        {"capture failed", 0, true, 0, FrameEnd::CaptureFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlbumFolder album;
        album.setEffectsMovie(10);
        album.addPhotos(2);
        if (c.outroFrames > 0) album.setOutroMovie(c.outroFrames);
        FrameCompositor compositor(album.state, ClarityStandard);
        ASSERT_TRUE(compositor.PrepareProduction());
        QStringList video, audio;
        ASSERT_TRUE(compositor.FillSourceLists(video, audio));
        if (c.unwritable) {
            ASSERT_TRUE(QFile::remove(album.path(workfiles::CaptureBitmap)));
            ASSERT_TRUE(QDir().mkpath(album.path(workfiles::CaptureBitmap)));
        }
        compositor.OnFrameProgress(0);
        for (int call = 0; call < c.endingCall; ++call)
            ASSERT_EQ(compositor.ComposeFrame().end, FrameEnd::Running) << call;
        EXPECT_EQ(compositor.ComposeFrame().end, c.end);
        if (c.end == FrameEnd::CaptureFailed) {
            EXPECT_TRUE(compositor.failure().contains(album.path(workfiles::CaptureBitmap)))
                << compositor.failure().toStdString();
            EXPECT_EQ(compositor.ComposeFrame().end, FrameEnd::Halted);
        }
    }
}

TEST(Compositor, RefusesAnEffectsMovieOfOneFrameBeforeWritingAnything) {
    AlbumFolder album;
    album.setEffectsMovie(1);
    album.addPhotos(2);
    LaunchOutcome launch = PrepareLaunch(album.state, *FormatCommandFor(QStringLiteral("AVI")),
                                         album.dir.filePath(QStringLiteral("album")), 1, 0);
    ASSERT_FALSE(launch.refusal);
    const QString output = launch.plan.outputPath;
    RecordingLibrary library;
    Production production(album.state, library, std::move(launch.plan), ClarityStandard, {});
    const pm::Status prepared = production.PrepareProduction();
    ASSERT_FALSE(prepared);
    EXPECT_TRUE(prepared.error().contains(QStringLiteral("1 帧"))) << prepared.error().toStdString();
    production.FillSourceListsAndConvert();
    EXPECT_EQ(production.ending(), Production::Ending::Failed);
    EXPECT_TRUE(library.calls.isEmpty());
    EXPECT_FALSE(QFile::exists(album.path(workfiles::CaptureBitmap)));
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_FALSE(QFile::exists(UnfinishedOutputPath(output)));
}

// A production of `album` with the double; what the test watches per frame.
struct Recorded {
    QList<long long> countAfterCall;  // capture counter after each frame callback
    int closeRequests = 0;
    int closeAtCall = -1;
};

std::unique_ptr<Production> startProduction(AlbumFolder& album, RecordingLibrary& library, Recorded& recorded,
                                            const QString& format = QStringLiteral("AVI")) {
    const int te = 0;  // the maximum is not what these tests look at
    LaunchOutcome launch =
        PrepareLaunch(album.state, *FormatCommandFor(format), album.dir.filePath(QStringLiteral("album")), te, 0);
    EXPECT_FALSE(launch.refusal);
    Production::Hooks hooks;
    hooks.closeWindow = [&recorded] {
        ++recorded.closeRequests;
        if (recorded.closeAtCall < 0) recorded.closeAtCall = int(recorded.countAfterCall.size());
    };
    auto production =
        std::make_unique<Production>(album.state, library, std::move(launch.plan), ClarityStandard, hooks);
    Production* p = production.get();
    library.beforeFrame = [&recorded, p](int32_t frame) {
        if (frame > 0) recorded.countAfterCall.append(p->compositor().captureCount());
    };
    return production;
}

TEST(Compositor, OnePassEndsWithTheStopButtonAtTeMinusOneCaptures) {
    AlbumFolder album;
    album.setEffectsMovie(100, 3);
    album.addPhotos(7);
    RecordingLibrary library;
    Recorded recorded;
    auto production = startProduction(album, library, recorded);
    ASSERT_TRUE(production->PrepareProduction());
    EXPECT_EQ(production->compositor().productionPhotoCursor(), 3);
    production->FillSourceListsAndConvert();

    EXPECT_EQ(library.videoEntries().size(), 100);
    // Output frames 0 ... 98: the call for frame 98 captures movie frame 98,
    // the 99th capture, and presses stop.
    EXPECT_EQ(library.framesMade(), 99);
    EXPECT_EQ(production->compositor().captureCount(), 99);
    EXPECT_EQ(library.count(QStringLiteral("Abort")), 1);
    EXPECT_EQ(production->ending(), Production::Ending::Completed);
    // The stop deletes the capture file; the output has its chosen name.
    EXPECT_FALSE(QFile::exists(album.path(workfiles::CaptureBitmap)));
    EXPECT_TRUE(QFile::exists(production->outputPath()));
    EXPECT_FALSE(QFile::exists(UnfinishedOutputPath(production->outputPath())));
    // Five frames before the pass ends the next batch is dealt: photos 4-6.
    EXPECT_EQ(production->compositor().productionPhotoCursor(), 6);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(album.pictureBytes(k), album.photoBytes(3 + k)) << k;
    EXPECT_EQ(library.callsOnFreedConverter, 0);
    // Without an outro the sound fades out over the last two seconds, to the
    // end of frame 98: told from the call for frame 48, whose capture is shown
    // 49 frames before the last, on.
    const QStringList fades = library.callsNamed(QStringLiteral("AudioSetFadeOut"));
    EXPECT_EQ(fades.size(), 50);
    for (const QString& fade : fades) EXPECT_EQ(fade, QStringLiteral("AudioSetFadeOut(174636, 88200)"));
}

TEST(Compositor, OutroBeginsAfterFiveHeldFramesAndAsksToCloseWhenCaptured) {
    AlbumFolder album;
    album.setEffectsMovie(100, 3);
    album.setOutroMovie(50);
    album.addPhotos(3);
    RecordingLibrary library;
    Recorded recorded;
    auto production = startProduction(album, library, recorded);
    ASSERT_TRUE(production->PrepareProduction());
    production->FillSourceListsAndConvert();

    EXPECT_EQ(library.videoEntries().size(), 155);
    const QList<long long>& counts = recorded.countAfterCall;
    // Call 98 brings the counter to 99 and begins the outro; calls 99-103
    // capture nothing; call 104 captures outro frame 0.
    ASSERT_GE(counts.size(), 105);
    EXPECT_EQ(counts[98], 99);
    for (int call = 99; call <= 103; ++call) EXPECT_EQ(counts[call], 99) << call;
    EXPECT_EQ(counts[104], 100);
    EXPECT_EQ(production->compositor().outroState(), StateStarted);
    EXPECT_TRUE(QFile::exists(album.path(workfiles::OutroStillJpeg)));
    // The close is asked for when the counter reaches 148; the conversion
    // runs on to the end of the list, unaborted.
    EXPECT_EQ(recorded.closeRequests, 1);
    EXPECT_EQ(counts[recorded.closeAtCall], 148);
    EXPECT_EQ(library.framesMade(), 155);
    EXPECT_EQ(library.count(QStringLiteral("Abort")), 0);
    EXPECT_EQ(library.callsNamed(QStringLiteral("AudioSetFadeOut")).size(), 0) << "the outro ends the album";
    EXPECT_EQ(production->ending(), Production::Ending::Completed);
}

TEST(Compositor, PhotoLengthRestartsTheMovieWithFiveHeldFrames) {
    AlbumFolder album;
    album.setEffectsMovie(101, 3);
    album.addPhotos(5);
    album.state.syncMode = SyncPhotoLength;
    album.state.effectFrames = 250;
    RecordingLibrary library;
    Recorded recorded;
    auto production = startProduction(album, library, recorded);
    ASSERT_TRUE(production->PrepareProduction());
    production->FillSourceListsAndConvert();

    const QList<long long>& counts = recorded.countAfterCall;
    // Call 100 captures movie frame 100 (Te - 1) and restarts the movie;
    // calls 101-105 hold; call 106 captures frame 0 again.
    ASSERT_GE(counts.size(), 107);
    EXPECT_EQ(counts[100], 101);
    for (int call = 101; call <= 105; ++call) EXPECT_EQ(counts[call], 101) << call;
    EXPECT_EQ(counts[106], 102);
    // Two restarts of five frames: the 250th capture comes in call 259.
    EXPECT_EQ(library.framesMade(), 260);
    EXPECT_EQ(library.videoEntries().size(), 261);
    EXPECT_EQ(library.count(QStringLiteral("Abort")), 1);
    EXPECT_EQ(production->ending(), Production::Ending::Completed);
}

TEST(Compositor, PictureRequestsDealTheNextPhotosMidPassOnly) {
    AlbumFolder album;
    album.setEffectsMovie(50, 2);
    album.addPhotos(5);
    FrameCompositor compositor(album.state, ClarityStandard, {});
    album.state.photoCursor = 0;
    ASSERT_TRUE(compositor.PrepareProduction());
    EXPECT_EQ(compositor.productionPhotoCursor(), 2);
    testing_support::writeFile(album.path(QStringLiteral("zhzp/tupian9.jpg")), "left over");

    // On frame 0 a request only moves the cursor.
    compositor.effects().gotoFrame(1);
    compositor.OnFsCommand(QStringLiteral("tupian=2"));
    EXPECT_EQ(compositor.productionPhotoCursor(), 4);
    EXPECT_TRUE(QFile::exists(album.path(QStringLiteral("zhzp/tupian9.jpg"))));

    // Mid-pass: every picture file goes, the next photos come in.
    compositor.effects().gotoFrame(20);
    compositor.OnFsCommand(QStringLiteral("tupian=3"));
    EXPECT_EQ(compositor.productionPhotoCursor(), 2);  // 5, then wrapped to 1, 2
    EXPECT_EQ(album.pictureBytes(1), album.photoBytes(5));
    EXPECT_EQ(album.pictureBytes(2), album.photoBytes(1));
    EXPECT_EQ(album.pictureBytes(3), album.photoBytes(2));
    EXPECT_FALSE(QFile::exists(album.path(QStringLiteral("zhzp/tupian9.jpg"))));

    // Anything but "tupian=1" to "tupian=15" written plainly is ignored.
    for (const char* other : {"tupian=16", "tupian=0", "tupian=03", "tupian=", "tupian=2x", "wan_cheng"}) {
        compositor.OnFsCommand(QString::fromLatin1(other));
        EXPECT_EQ(compositor.productionPhotoCursor(), 2) << other;
    }
    EXPECT_TRUE(QFile::exists(album.path(workfiles::pictureFile(1))));
}

TEST(Compositor, CapturesAtTheClaritySizeAndTheOutroAtTheStandardSize) {
    AlbumFolder album;
    album.setEffectsMovie(10);
    album.addPhotos(1);
    for (const auto& [clarity, size] :
         {std::pair{ClarityStandard, QSize(352, 288)}, std::pair{ClarityHigh, QSize(704, 576)},
          std::pair{ClarityHighest, QSize(1408, 1152)}}) {
        FrameCompositor compositor(album.state, clarity, {});
        ASSERT_TRUE(compositor.PrepareProduction());
        QStringList video, audio;
        ASSERT_TRUE(compositor.FillSourceLists(video, audio));
        // The file holds the picture the movie draws, pixel for pixel, as a
        // 24-bit BMP of exactly its size: a smaller capture after a larger
        // one leaves nothing of the larger behind.
        const QString capture = album.path(workfiles::CaptureBitmap);
        const QImage drawn =
            compositor.effects().renderImage(size, swf::Quality::High).convertToFormat(QImage::Format_RGB888);
        EXPECT_EQ(QImage(capture).convertToFormat(QImage::Format_RGB888), drawn) << clarity.toStdString();
        EXPECT_EQ(QFileInfo(capture).size(), 54 + size.width() * 3 * size.height());
        ASSERT_TRUE(compositor.CaptureFrame(compositor.outro(), kDefaultCaptureSize));
        EXPECT_EQ(QImage(capture).size(), QSize(352, 288));
        EXPECT_EQ(QFileInfo(capture).size(), 54 + 352 * 3 * 288);
    }
    EXPECT_EQ(ClaritySize(QStringLiteral("other")), std::nullopt);
}

// The album's frame and the capture in it: a stage of the frame's shape fills
// it; another is fitted keeping its shape, for the library to centre between
// bands.
TEST(Compositor, TheStageIsCapturedAtItsOwnShapeInsideTheFrame) {
    struct Case {
        QSize stage, frame, capture;
    };
    for (const Case& c : {
             Case{{352, 288}, {352, 288}, {352, 288}},      // our 4:3 designs in the TV frame
             Case{{252, 188}, {704, 576}, {704, 576}},      // a 4:3 stage within a tenth of it
             Case{{352, 288}, {1280, 720}, {880, 720}},     // 4:3 designs in 16:9: bands left and right
             Case{{352, 288}, {1920, 1080}, {1320, 1080}},  //
             Case{{640, 360}, {1920, 1080}, {1920, 1080}},  // a wide design fills a wide frame
             Case{{512, 288}, {1280, 720}, {1280, 720}},    //
             Case{{640, 360}, {352, 288}, {352, 198}},      // and stands between bands above and below in 4:3
             Case{{640, 360}, {1024, 576}, {1024, 576}},    // the wide DVD's frame
             Case{{}, {704, 576}, {704, 576}},              // a stage not known takes the frame
         })
        EXPECT_EQ(CaptureSizeFor(c.stage, c.frame), c.capture)
            << c.stage.width() << "x" << c.stage.height() << " in " << c.frame.width() << "x" << c.frame.height();

    struct FrameCase {
        QString clarity;
        const char* format;
        QString aspect;
        QSize frame;
    };
    for (const FrameCase& c : {
             FrameCase{ClarityStandard, "MP4", AspectStandard, {352, 288}},
             FrameCase{ClarityHd720, "MP4", AspectStandard, {1280, 720}},
             FrameCase{ClarityHd1080, "AVI", AspectStandard, {1920, 1080}},
             FrameCase{ClarityHd1080, "AVI", AspectWide, {1920, 1080}},  // the shape is a DVD's only
             FrameCase{ClarityStandard, "MP4", AspectWide, {352, 288}},
             FrameCase{ClarityStandard, "DVD", AspectWide, {512, 288}},  // the DVD's lines, 16:9 wide
             FrameCase{ClarityHigh, "DVD", AspectWide, {1024, 576}},
             FrameCase{ClarityHigh, "DVD", AspectStandard, {704, 576}},
             FrameCase{ClarityHd720, "DVD", AspectWide, {1280, 720}},
         })
        EXPECT_EQ(OutputFrameSize(c.clarity, QString::fromLatin1(c.format), c.aspect), c.frame)
            << c.clarity.toStdString() << " " << c.format << " " << c.aspect.toStdString();
    EXPECT_EQ(OutputFrameSize(QStringLiteral("other"), QStringLiteral("DVD"), AspectWide), std::nullopt);
}

// In a 16:9 frame the 4:3 effects movie is captured unstretched: the capture
// is the movie drawn at its own shape, 880 x 720 in 1280 x 720, and the
// production asks the library for the whole frame.
TEST(Compositor, AFourThreeMovieInASixteenNineFrameIsCapturedAtItsShape) {
    AlbumFolder album;
    album.setEffectsMovieBytes(albumtest::minimalSwf(10, QString(), QSize(352, 288)));
    album.addPhotos(1);
    album.state.outputFormat = QStringLiteral("MP4");
    FrameCompositor compositor(album.state, ClarityHd720, {});
    ASSERT_TRUE(compositor.PrepareProduction());
    EXPECT_EQ(compositor.outputFrameSize(), QSize(1280, 720));
    EXPECT_EQ(compositor.effectsCaptureSize(), QSize(880, 720));
    QStringList video, audio;
    ASSERT_TRUE(compositor.FillSourceLists(video, audio));
    const QString capture = album.path(workfiles::CaptureBitmap);
    EXPECT_EQ(QImage(capture).size(), QSize(880, 720));
    const QImage drawn =
        compositor.effects().renderImage(QSize(880, 720), swf::Quality::High).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(QImage(capture).convertToFormat(QImage::Format_RGB888), drawn);
}

TEST(Production, ACaptureThatCannotBeWrittenStopsWithAMessageNamingIt) {
    AlbumFolder album;
    album.setEffectsMovie(100, 3);
    album.addPhotos(3);
    RecordingLibrary library;
    Recorded recorded;
    auto production = startProduction(album, library, recorded);
    ASSERT_TRUE(production->PrepareProduction());
    const QString capture = album.path(workfiles::CaptureBitmap);
    library.beforeFrame = [&](int32_t frame) {
        if (frame == 10) {
            QFile::remove(capture);
            QDir().mkpath(capture);  // a folder in its place cannot be written
        }
    };
    production->FillSourceListsAndConvert();
    EXPECT_EQ(library.count(QStringLiteral("Abort")), 1);
    EXPECT_EQ(library.framesMade(), 11);
    EXPECT_EQ(production->ending(), Production::Ending::Failed);
    EXPECT_TRUE(production->message().contains(capture)) << production->message().toStdString();
    EXPECT_TRUE(production->message().contains(production->outputPath()));
    EXPECT_FALSE(QFile::exists(production->outputPath()));
    EXPECT_FALSE(QFile::exists(UnfinishedOutputPath(production->outputPath())));
}

TEST(Production, TheUsersStopKeepsTheShorterFileUnderItsName) {
    AlbumFolder album;
    album.setEffectsMovie(100, 3);
    album.addPhotos(3);
    RecordingLibrary library;
    Recorded recorded;
    auto production = startProduction(album, library, recorded);
    ASSERT_TRUE(production->PrepareProduction());
    Production* p = production.get();
    library.beforeFrame = [p](int32_t frame) {
        if (frame == 20) p->Stop();
    };
    production->FillSourceListsAndConvert();
    EXPECT_EQ(production->ending(), Production::Ending::Stopped);
    EXPECT_EQ(library.framesMade(), 21);
    EXPECT_EQ(QFileInfo(production->outputPath()).size(), 21);
    EXPECT_FALSE(QFile::exists(album.path(workfiles::CaptureBitmap)));
}

TEST(Production, ALibraryFailureIsToldInPlainWordsNamingTheFile) {
    AlbumFolder album;
    album.setEffectsMovie(20, 3);
    album.addPhotos(3);
    RecordingLibrary library;
    library.convertResult = MCL_EOUTPUT;
    library.lastError = MCL_EOUTPUT;
    library.lastErrorText = QStringLiteral("cannot write: No space left on device");
    Recorded recorded;
    auto production = startProduction(album, library, recorded, QStringLiteral("DVD"));
    ASSERT_TRUE(production->PrepareProduction());
    production->FillSourceListsAndConvert();
    EXPECT_EQ(production->ending(), Production::Ending::Failed);
    const QString message = production->message();
    EXPECT_TRUE(message.contains(production->outputPath())) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("磁盘满了"))) << message.toStdString();
    EXPECT_TRUE(production->conversion().log().lines().contains(library.lastErrorText));
    EXPECT_FALSE(QFile::exists(production->outputPath()));
    EXPECT_FALSE(QFile::exists(UnfinishedOutputPath(production->outputPath())));
}

TEST(Production, AStopBeforeTheConversionWritesNothing) {
    AlbumFolder album;
    album.setEffectsMovie(20, 3);
    album.addPhotos(3);
    RecordingLibrary library;
    Recorded recorded;
    auto production = startProduction(album, library, recorded);
    ASSERT_TRUE(production->PrepareProduction());
    production->Stop();
    production->FillSourceListsAndConvert();
    EXPECT_EQ(production->ending(), Production::Ending::Failed);
    EXPECT_EQ(library.count(QStringLiteral("Convert")), 0);
    EXPECT_FALSE(QFile::exists(UnfinishedOutputPath(production->outputPath())));
    EXPECT_EQ(recorded.closeRequests, 1);
}

}  // namespace
