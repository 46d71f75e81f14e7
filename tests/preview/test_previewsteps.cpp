// The preview's playback rules on a real work folder: start, the frame steps
// and their end for each sync mode, the movie's photo requests, the outro's
// ticks and stop. The effects movie is stood in for by the frame numbers a
// playing movie shows: its last frame first (the start sets it there), then
// 0, 1, 2 ... round and round.

#include "preview/previewsteps.h"
#include "shell/workfiles.h"
#include "tempdirs.h"
#include "templates/templateformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace album;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const QString& sub : workfiles::subFolders()) QDir().mkpath(dir_.filePath(sub));
        state_.workDir = dir_.path() + u'/';
        state_.templateSignature = templateformat::ExpectedSignature();
        state_.groups = {{0, 40, 5}, {0, 90, 2}};
    }
    // Photo n's work file holds the text "photo <n>".
    void addPhotos(int count) {
        for (int n = 1; n <= count; ++n) {
            writeFile(state_.workDir + workfiles::photoFile(n), "photo " + QByteArray::number(n));
            state_.photos.append(PhotoRow{QStringLiteral("p%1").arg(n), QStringLiteral("/p%1.jpg").arg(n)});
        }
    }
    // The picture files 1 ... `count` as "1,2,3,..." ("-" for a missing one).
    QString pictures(int count = 5) const {
        QStringList shown;
        for (int k = 1; k <= count; ++k) {
            const QString path = state_.workDir + workfiles::pictureFile(k);
            shown << (QFileInfo::exists(path) ? QString::fromUtf8(readFile(path)).remove(QStringLiteral("photo "))
                                              : QStringLiteral("-"));
        }
        return shown.join(u',');
    }
    // The frame number a playing movie of `total` frames shows at step `n`
    // (1-based): the last frame, then 0, 1, 2 ...
    static int frameAtStep(int n, int total) { return (n - 2 + total) % total; }

    QTemporaryDir dir_;
    AlbumState state_;
};

TEST_F(PreviewTest, StartDependsOnTemplateAndPhotos) {
    PreviewPlayback noTemplate(state_);
    state_.templateSignature = QStringLiteral("other");
    EXPECT_EQ(noTemplate.Start(100, 0).kind, PreviewStartKind::WelcomeOnly);
    EXPECT_EQ(noTemplate.phase(), PreviewPhase::Idle);
    EXPECT_FALSE(noTemplate.PollFrame({5, 100}));

    state_.templateSignature = templateformat::ExpectedSignature();
    PreviewPlayback background(state_);
    EXPECT_EQ(background.Start(100, 0).kind, PreviewStartKind::BackgroundVideo);
    EXPECT_FALSE(background.PollFrame({5, 100}));
    EXPECT_EQ(background.Stop(), PreviewStopKind::BackgroundVideo);

    // With 3 photos and a first group of 5 the picture files hold photos
    // 1, 2, 3, 1, 2 and the cursor stands at 2.
    addPhotos(3);
    state_.photoCursor = 3;
    state_.lyricClock = QStringLiteral("12");
    state_.lyricKey = QStringLiteral("00:03");
    PreviewPlayback photos(state_);
    const PreviewStart start = photos.Start(300, 50);
    EXPECT_EQ(start.kind, PreviewStartKind::PhotoPart);
    EXPECT_EQ(start.progressMaximum, 300);
    EXPECT_EQ(pictures(), "1,2,3,1,2");
    EXPECT_EQ(state_.photoCursor, 2);
    EXPECT_EQ(state_.previewFrameCount, "-1");
    EXPECT_EQ(state_.lyricClock, "-1");
    EXPECT_EQ(state_.lyricKey, "");
    EXPECT_EQ(photos.phase(), PreviewPhase::PhotoPart);

    // An outro adds its frames to the progress bar; an intro comes first and
    // leaves the lyric cells alone until the photo part.
    state_.outroMovie = QStringLiteral("/outro.mpg");
    state_.introMovie = QStringLiteral("/intro.mpg");
    state_.lyricKey = QStringLiteral("00:03");
    PreviewPlayback withIntro(state_);
    const PreviewStart introStart = withIntro.Start(300, 50);
    EXPECT_EQ(introStart.kind, PreviewStartKind::Intro);
    EXPECT_EQ(introStart.progressMaximum, 350);
    EXPECT_EQ(state_.lyricKey, "00:03");
    EXPECT_FALSE(withIntro.PollFrame({5, 300})) << "no frame step while the intro plays";
    const std::optional<IntroStep> running = withIntro.IntroTick("00:07", "00:12");
    ASSERT_TRUE(running);
    EXPECT_EQ(running->elapsed, "00:00:07");
    EXPECT_FALSE(running->ended);
    EXPECT_TRUE(withIntro.IntroTick("00:12", "00:12")->ended);
    withIntro.BeginPhotoPart();
    // The elapsed clock counts the intro's whole frames before the photos.
    const std::optional<PreviewStep> first = withIntro.PollFrame({299, 300, 12.5});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->elapsed, "00:00:12");  // 1 + 312 frames
    EXPECT_FALSE(withIntro.IntroTick("00:12", "00:12"));
}

TEST_F(PreviewTest, PhotoPartEndsWhereTheSyncModeSays) {
    struct Case {
        const char* name;
        QString mode;
        int totalFrames;
        int effectFrames;
        double musicSeconds;
        int endStep;
        const char* elapsedAtEnd;
        int deals;  // first groups dealt five frames before a pass ends
    } cases[] = {
        {"one pass of a 100-frame movie", SyncTemplateLength, 100, 0, 0, 100, "00:00:04", 1},
        {"EffectFrames 420", SyncPhotoLength, 100, 420, 0, 421, "00:00:16", 4},
        {"music of 6.5 s is 162 frames", SyncMusicLength, 100, 0, 6.5, 163, "00:00:06", 1},
        {"music of 4.6 s is 115 whole frames", SyncMusicLength, 100, 0, 4.6, 116, "00:00:04", 1},
        {"no music ends at the first step", SyncMusicLength, 100, 0, 0, 1, "00:00:00", 0},
    };
    addPhotos(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.syncMode = c.mode;
        state_.effectFrames = c.effectFrames;
        state_.musicSeconds = c.musicSeconds;
        PreviewPlayback preview(state_);
        ASSERT_EQ(preview.Start(c.totalFrames, 0).kind, PreviewStartKind::PhotoPart);
        int deals = 0;
        std::optional<PreviewStep> step;
        int n = 1;
        for (; n <= c.endStep + 5; ++n) {
            step = preview.PollFrame({frameAtStep(n, c.totalFrames), c.totalFrames});
            ASSERT_TRUE(step) << "step " << n;
            EXPECT_EQ(step->showEffects, frameAtStep(n, c.totalFrames) == 3) << "step " << n;
            deals += step->dealtPhotos;
            if (step->end != PhotoPartEnd::Running) break;
            EXPECT_EQ(step->progress, n);
        }
        EXPECT_EQ(n, c.endStep);
        EXPECT_EQ(step->end, PhotoPartEnd::ToIdle);
        EXPECT_EQ(step->elapsed, c.elapsedAtEnd);
        EXPECT_EQ(step->progress, 0);
        EXPECT_EQ(deals, c.deals);
        EXPECT_EQ(preview.phase(), PreviewPhase::Idle);
        EXPECT_FALSE(preview.PollFrame({7, c.totalFrames})) << "no step after the end";
        // Idle again: the first group dealt afresh, the lyric cells cleared.
        EXPECT_EQ(pictures(7), "1,2,3,1,2,-,-");
        EXPECT_EQ(state_.photoCursor, 2);
        EXPECT_EQ(state_.lyricClock, "-1");
    }
}

TEST_F(PreviewTest, EachObservedFrameCountsOnce) {
    addPhotos(2);
    PreviewPlayback preview(state_);
    preview.Start(100, 0);
    EXPECT_TRUE(preview.PollFrame({99, 100}));
    EXPECT_FALSE(preview.PollFrame({99, 100})) << "the same frame polled twice";
    EXPECT_TRUE(preview.PollFrame({0, 100}));
    EXPECT_EQ(state_.previewFrameCount, "1");
    // Lyric steps run only when both the music and the lyric lists have rows.
    EXPECT_FALSE(preview.PollFrame({1, 100})->runLyricStep);
    state_.music.append(MusicRow{"a", "/a.mp3"});
    EXPECT_FALSE(preview.PollFrame({2, 100})->runLyricStep);
    state_.lyrics.append(LyricRow{"a", "/a.lrc"});
    EXPECT_TRUE(preview.PollFrame({3, 100})->runLyricStep);
    EXPECT_DOUBLE_EQ(preview.photoPartSeconds(), 4 * 0.04);  // the fifth frame starts there

    // A new preview counts its first frame even when the movie stands on the
    // number polled last.
    preview.Stop();
    preview.Start(100, 0);
    EXPECT_TRUE(preview.PollFrame({3, 100}));
    EXPECT_EQ(state_.previewFrameCount, "0");
}

TEST_F(PreviewTest, PhotoRequestsOfTheEffectsMovie) {
    addPhotos(4);
    struct Case {
        const char* command;
        int frameNum;
        bool acted;
        const char* pictures;  // the picture files afterwards
        int cursor;
    } cases[] = {
        {"tupian=3", 40, true, "1,2,3,-,-", 3},   {"tupian=16", 40, false, "9,9,9,9,9", 0},
        {"tupian=0", 40, false, "9,9,9,9,9", 0},  {"tupian=03", 40, false, "9,9,9,9,9", 0},
        {"wan_cheng", 40, false, "9,9,9,9,9", 0}, {"tupian=3", 0, false, "9,9,9,9,9", 0},
        {"tupian=15", 1, true, "1,2,3,4,1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " at frame " + std::to_string(c.frameNum));
        for (int k = 1; k <= 5; ++k) writeFile(state_.workDir + workfiles::pictureFile(k), "photo 9");
        state_.photoCursor = 0;
        EXPECT_EQ(HandleEffectsCommand(state_, c.command, c.frameNum), c.acted);
        EXPECT_EQ(pictures(), c.pictures);
        EXPECT_EQ(state_.photoCursor, c.cursor);
    }
    // The cursor goes on from where the last deal left it.
    state_.photoCursor = 3;
    HandleEffectsCommand(state_, "tupian=2", 12);
    EXPECT_EQ(pictures(2), "4,1");
}

TEST_F(PreviewTest, OutroFollowsThePhotoPart) {
    addPhotos(3);
    state_.outroMovie = QStringLiteral("/outro.mpg");
    PreviewPlayback preview(state_);
    ASSERT_EQ(preview.Start(10, 6).progressMaximum, 16);
    std::optional<PreviewStep> step;
    for (int n = 1; n <= 10; ++n) step = preview.PollFrame({frameAtStep(n, 10), 10});
    ASSERT_TRUE(step);
    EXPECT_EQ(step->end, PhotoPartEnd::ToOutro);
    EXPECT_EQ(preview.phase(), PreviewPhase::Outro);
    EXPECT_EQ(pictures(), "-,-,-,-,-") << "the picture files go with the photo part";
    EXPECT_EQ(state_.photoCursor, 0);

    const std::optional<OutroStep> tick = preview.OutroTick(2, 6);
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->progress, 11);
    EXPECT_FALSE(tick->bringOutroToFront);
    EXPECT_EQ(tick->elapsed, "00:00:00");  // 9 + 2 frames
    EXPECT_TRUE(preview.OutroTick(4, 6)->bringOutroToFront);
    const std::optional<OutroStep> last = preview.OutroTick(5, 6);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->ended);
    EXPECT_EQ(last->elapsed, IdleClock);
    EXPECT_EQ(last->progress, 0);
    EXPECT_EQ(preview.phase(), PreviewPhase::Idle);
    EXPECT_EQ(pictures(), "1,2,3,1,2");
    EXPECT_EQ(state_.photoCursor, 0);
    EXPECT_FALSE(preview.OutroTick(5, 6));
}

// Without an outro the album's last two seconds fade: the picture of each
// step darkens to black on the last one, by the sync mode's length, and the
// songs' gain falls with the time the sound has played. With an outro
// nothing fades.
TEST_F(PreviewTest, WithoutAnOutroTheLastTwoSecondsFadeOut) {
    struct Case {
        const char* name;
        QString mode;
        int effectFrames;
        double musicSeconds;
        int lastStep;
    } cases[] = {
        {"one pass of a 100-frame movie", SyncTemplateLength, 0, 0, 100},
        {"EffectFrames 120", SyncPhotoLength, 120, 0, 121},
        {"music of 6.5 s", SyncMusicLength, 0, 6.5, 163},
    };
    addPhotos(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.syncMode = c.mode;
        state_.effectFrames = c.effectFrames;
        state_.musicSeconds = c.musicSeconds;
        for (const bool outro : {false, true}) {
            state_.outroMovie = outro ? QStringLiteral("/outro.mpg") : QString();
            PreviewPlayback preview(state_);
            preview.Start(100, 20);
            std::map<int, double> gains;  // steps before the last: picture gain
            std::optional<PreviewStep> step;
            for (int n = 1; n <= c.lastStep; ++n) {
                step = preview.PollFrame({frameAtStep(n, 100), 100});
                ASSERT_TRUE(step);
                gains[c.lastStep - n] = step->pictureGain;
                if (n == c.lastStep - 25) {
                    // The sound at the start of that frame, and after the end.
                    const double seconds = preview.photoPartSeconds();
                    EXPECT_NEAR(preview.soundGain(seconds), outro ? 1.0 : 0.52, 0.021);
                    EXPECT_EQ(preview.soundGain(seconds + 5), outro ? 1.0 : 0.0);
                    EXPECT_EQ(preview.soundGain(seconds - 5), 1.0);
                }
            }
            EXPECT_NE(step->end, PhotoPartEnd::Running);
            EXPECT_EQ(gains[0], outro ? 1.0 : 0.0) << "the last frame is black";
            EXPECT_DOUBLE_EQ(gains[25], outro ? 1.0 : 0.5) << "a second before it, half";
            EXPECT_DOUBLE_EQ(gains[50], 1.0) << "two seconds before it, as it is";
            for (int before = 1; before < 50; ++before) EXPECT_LE(gains[before], gains[before + 1]);
            EXPECT_EQ(preview.soundGain(0), 1.0) << "idle again";
        }
    }
    state_.outroMovie.clear();
}

// The titles ride on the frame steps: the texts and the opening title's
// strength from the first frame, the closing card over the last seconds of
// an album without an outro only.
TEST_F(PreviewTest, TitlesOverTheFirstPhotosAndACardAtTheEndWithoutAnOutro) {
    addPhotos(3);
    state_.albumTitle = QStringLiteral("我们的夏天");
    state_.albumSubtitle = QStringLiteral("青岛\n一家四口");
    state_.syncMode = SyncPhotoLength;
    state_.effectFrames = 400;  // the photo part ends at step 401
    for (const bool outro : {false, true}) {
        SCOPED_TRACE(outro ? "with an outro" : "without an outro");
        state_.outroMovie = outro ? QStringLiteral("/outro.mpg") : QString();
        PreviewPlayback preview(state_);
        preview.Start(100, 20);
        std::map<int, std::map<QString, QString>> at;  // step: variable, value
        for (int n = 1; n <= 401; ++n) {
            const std::optional<PreviewStep> step = preview.PollFrame({frameAtStep(n, 100), 100});
            ASSERT_TRUE(step);
            for (const FlashVariable& v : step->titles) at[n][v.name] = v.value;
        }
        EXPECT_EQ(at[1][TitleVariable], QStringLiteral("我们的夏天"));
        EXPECT_EQ(at[1][SubtitleVariable], QStringLiteral("青岛\n一家四口"));
        const struct {
            int step;
            const char* opening;
            const char* closing;
        } expected[] = {{1, "8", "0"}, {60, "100", "0"}, {200, "0", "0"}, {280, "0", "33"}, {401, "0", "100"}};
        for (const auto& e : expected) {
            EXPECT_EQ(at[e.step][OpeningTitleVariable], QString::fromLatin1(e.opening)) << e.step;
            EXPECT_EQ(at[e.step][ClosingCardVariable], QString::fromLatin1(outro ? "0" : e.closing)) << e.step;
        }
    }
    state_.outroMovie.clear();
}

TEST_F(PreviewTest, StopLeavesThePictureFilesAndEndsCounting) {
    PreviewPlayback preview(state_);
    struct Case {
        const char* name;
        bool validTemplate;
        int photos;
        PreviewStopKind kind;
    } cases[] = {
        {"no template", false, 0, PreviewStopKind::WelcomeOnly},
        {"template without photos", true, 0, PreviewStopKind::BackgroundVideo},
        {"template and photos", true, 3, PreviewStopKind::PhotoAlbum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.templateSignature = c.validTemplate ? templateformat::ExpectedSignature() : QString();
        state_.photos.clear();
        addPhotos(c.photos);
        preview.Start(100, 0);
        preview.PollFrame({99, 100});
        preview.PollFrame({0, 100});
        const QString before = pictures();
        state_.lyricKey = QStringLiteral("00:01");
        EXPECT_EQ(preview.Stop(), c.kind);
        EXPECT_EQ(preview.phase(), PreviewPhase::Idle);
        EXPECT_EQ(preview.progress(), 0);
        EXPECT_EQ(state_.lyricKey, "");
        EXPECT_EQ(state_.lyricClock, "-1");
        EXPECT_EQ(pictures(), before);
        if (c.kind == PreviewStopKind::PhotoAlbum) {
            EXPECT_EQ(state_.photoCursor, 0);
        }
        EXPECT_FALSE(preview.PollFrame({1, 100}));
    }
}

}  // namespace

// ---- the picture follows the sound ----------------------------------------

namespace {

struct FollowCase {
    const char* name;
    int count;                    // the frame count shown
    std::optional<double> sound;  // seconds of the songs played
    bool hold;
    int advance;
};

}  // namespace

TEST_F(PreviewTest, ThePictureIsHeldAheadOfTheSoundAndSteppedOnBehindIt) {
    addPhotos(3);
    // Frame count 50 belongs from 2.00 s of the sound on; each frame may come
    // 25 ms early or late.
    const FollowCase cases[] = {
        {"on time", 50, 2.00, false, 0},
        {"the next frame's time, the movie's beat to come", 50, 2.04, false, 0},
        {"the next frame 25 ms late, nearly", 50, 2.064, false, 0},
        {"the next frame 25 ms late", 50, 2.065, false, 1},
        {"two frames behind", 50, 2.08, false, 2},
        {"a hair below two frames behind", 50, 2.0799999999, false, 2},
        {"far behind: a second at most at once", 50, 3.50, false, PreviewPlayback::kMostFramesAtOnce},
        {"shown 25 ms early", 50, 1.975, false, 0},
        {"shown more than 25 ms early", 50, 1.97, true, 0},
        {"no sound", 50, std::nullopt, false, 0},
        {"before the first frame", -1, 0.5, false, 0},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPlayback preview(state_);
        preview.Start(100, 0);
        for (int n = 0; n <= c.count; ++n) preview.PollFrame({frameAtStep(n + 1, 100), 100});
        ASSERT_EQ(state_.previewFrameCount, QString::number(c.count));
        const PictureFollow follow = preview.FollowSound(c.sound);
        EXPECT_EQ(follow.hold, c.hold);
        EXPECT_FALSE(follow.resume);
        EXPECT_EQ(follow.advance, c.advance);
    }

    // A held picture stays held past the movie's next beat, until the sound
    // is 25 ms into the frame, then plays on; a sound that stops lets it play
    // on too.
    PreviewPlayback preview(state_);
    preview.Start(100, 0);
    for (int n = 1; n <= 51; ++n) preview.PollFrame({frameAtStep(n, 100), 100});
    EXPECT_TRUE(preview.FollowSound(1.965).hold);
    EXPECT_TRUE(preview.FollowSound(2.01).hold) << "still before the frame's time and the tolerance";
    const PictureFollow reached = preview.FollowSound(2.025);
    EXPECT_FALSE(reached.hold);
    EXPECT_TRUE(reached.resume);
    EXPECT_FALSE(preview.FollowSound(2.03).resume) << "only once";
    EXPECT_TRUE(preview.FollowSound(1.90).hold);
    EXPECT_TRUE(preview.FollowSound(std::nullopt).resume);
    EXPECT_EQ(preview.followFigures().holds, 2);
}

// On a quiet machine the movie beats at 25 frames a second, at some phase to
// the sound's frames: whatever the phase, after a hold or a step at the start
// every frame comes on the movie's beat within 25 ms of its time.
TEST_F(PreviewTest, OnTheMoviesOwnBeatEachFrameComesWithinTheToleranceOfItsTime) {
    addPhotos(3);
    for (const int phaseMs : {0, 5, 15, 24, 26, 35, 39}) {
        SCOPED_TRACE(phaseMs);
        PreviewPlayback preview(state_);
        preview.Start(100, 0);
        int movieFrame = 99;
        preview.PollFrame({movieFrame, 100});  // frame count 0 at 0 s: the songs start
        bool held = false;
        double worst = 0;
        for (int ms = 1; ms < 4000; ++ms) {
            const double t = ms / 1000.0;  // the sound's clock, as the wall's
            std::optional<PreviewStep> step;
            if (ms % 40 == phaseMs % 40 && !held) {
                movieFrame = (movieFrame + 1) % 100;
                step = preview.PollFrame({movieFrame, 100});
            }
            const PictureFollow follow = preview.FollowSound(t);
            held = follow.hold;
            for (int k = 0; k < follow.advance; ++k) {
                movieFrame = (movieFrame + 1) % 100;
                step = preview.StepToFrame({movieFrame, 100});
            }
            if (step && t > 0.5) worst = std::max(worst, std::abs(t - state_.previewFrameCount.toInt() * 0.04));
        }
        EXPECT_LE(worst, PreviewPlayback::kToleranceSeconds + 0.0015) << "the farthest a frame came from its time";
    }
}

// The songs play at their own pace while the movie's own frames come late
// and in bursts (one every 120 ms, then three at once) and the sound device
// stands still for a third of a second: the frame count follows the sound,
// every frame of the album is counted once and in order, the photos are
// dealt five frames before each pass's end, and the album ends on the frame
// the music's length gives, when the sound gets there.
TEST_F(PreviewTest, ALatePictureFollowsTheSoundAndCountsEveryFrame) {
    addPhotos(7);
    state_.syncMode = SyncMusicLength;
    state_.musicSeconds = 10.0;  // ends on frame count 250: two and a half passes
    PreviewPlayback preview(state_);
    preview.Start(100, 0);
    int movieFrame = 99;  // the start puts the movie on its last frame
    bool held = false;
    int counted = 0, deals = 0;
    std::optional<PreviewStep> last;
    auto counts = [&](const std::optional<PreviewStep>& step) {
        if (!step) return;
        ++counted;
        ASSERT_EQ(state_.previewFrameCount, QString::number(counted - 1)) << "counted once, in order";
        deals += step->dealtPhotos;
        if (step->dealtPhotos) {
            EXPECT_EQ(movieFrame, 95);
        }
        last = step;
    };
    double sound = 0;  // the songs' clock
    double nextTick = 0.04;
    int ticks = 0;
    double largestLag = 0;
    for (double t = 0; t < 20 && preview.phase() == PreviewPhase::PhotoPart; t += 0.001) {
        // The movie's own timer: late, and now and then three frames at once.
        if (t >= nextTick) {
            const int frames = ++ticks % 5 == 0 ? 3 : 1;
            for (int k = 0; k < frames && !held; ++k) {
                movieFrame = (movieFrame + 1) % 100;
                counts(preview.PollFrame({movieFrame, 100}));
            }
            nextTick += 0.12;
        }
        // The sound starts with the first frame and stands still from 3 s to
        // 3.33 s of the wall clock (a device that started late).
        if (counted > 0 && !(t >= 3.0 && t < 3.33)) sound += 0.001;
        if (preview.phase() != PreviewPhase::PhotoPart) break;
        const PictureFollow follow = preview.FollowSound(counted > 0 ? std::optional<double>(sound) : std::nullopt);
        if (follow.hold) held = true;
        if (follow.resume) held = false;
        for (int k = 0; k < follow.advance; ++k) {
            movieFrame = (movieFrame + 1) % 100;
            const std::optional<PreviewStep> step = preview.StepToFrame({movieFrame, 100});
            counts(step);
            EXPECT_FALSE(preview.PollFrame({movieFrame, 100})) << "a stepped frame is observed already";
            if (!step || step->end != PhotoPartEnd::Running) break;
        }
        if (counted > 5 && preview.phase() == PreviewPhase::PhotoPart)
            largestLag = std::max(largestLag, std::abs(sound / 0.04 - (counted - 1)));
    }
    ASSERT_TRUE(last);
    EXPECT_EQ(last->end, PhotoPartEnd::ToIdle);
    EXPECT_EQ(counted, 251) << "frame counts 0 to 250";
    EXPECT_EQ(deals, 2);
    EXPECT_NEAR(sound, 250 * 0.04, 0.08) << "the album ends when the sound gets there";
    EXPECT_LE(largestLag, 3.0) << "frames between the picture and the sound";
    EXPECT_GT(preview.followFigures().catchUps, 10);
    EXPECT_GE(preview.followFigures().holds, 1) << "held while the sound stood still";
}
