// The media player control on real files made with the ffmpeg command line:
// lengths known at once, play states, position, errors, transport controls
// and painting. Runs without a sound device, so playback is silent and timed
// by the wall clock.

#include "media/mediaplayer.h"
#include "media/mediaprobe.h"

#include "messagecatcher.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

using testing_support::waitUntil;

namespace {

// Builds every media file once for the whole suite in one shared temporary directory, and each
// test opens them by name through path(). The tests never change these files; they only add their
// own copies.
class MediaFiles : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. An ASSERT inside make only returns from make,
    // so later files are still attempted after one fails.
    static void SetUpTestSuite() {
        // Kept on the heap so the directory outlives each test. Deleting the QTemporaryDir in
        // TearDownTestSuite removes the directory and every file in it.
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        // 2 s of tone with a Xing header and an ID3 tag.
        make("tone.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "libmp3lame", "-b:a", "128k"});
        // 3 s of silence then 3 s of noise, variable rate, no Xing header and no
        // ID3 tag: a guess from the first frame's bit rate is three times too long.
        make("noxing.mp3", {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo:d=3", "-f", "lavfi", "-i",
                            "anoisesrc=r=44100:d=3", "-filter_complex", "[0][1]concat=n=2:v=0:a=1", "-c:a",
                            "libmp3lame", "-q:a", "0", "-write_xing", "0", "-id3v2_version", "0"});
        // 1.5 s of PCM. The duration table expects 1.5 within 0.01, but the text "00:01", because
        // the clock text truncates.
        make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1.5", "-c:a", "pcm_s16le"});
        // Solid red MPEG-1 picture (4:3) with MP2 sound, 2 s.
        make("red.mpg",
             {"-f", "lavfi", "-i", "color=c=red:s=160x120:r=25:d=2", "-f", "lavfi", "-i",
              "sine=frequency=440:duration=2", "-c:v", "mpeg1video", "-q:v", "2", "-c:a", "mp2", "-f", "mpeg"});
        // Sound for 1 s of a 2 s picture: the end is the picture's.
        make("shortsound.mpg", {"-f", "lavfi", "-i", "color=c=green:s=160x120:r=25:d=2", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=1", "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"});
        // MPEG-2 picture without sound.
        make("silent.mpg",
             {"-f", "lavfi", "-i", "color=c=blue:s=176x144:r=25:d=1", "-c:v", "mpeg2video", "-f", "mpeg"});
        // An AVI like a template file: MPEG-4 picture and MP3 sound, with
        // 2,000 bytes of other data appended.
        make("template.avi", {"-f", "lavfi", "-i", "testsrc=s=320x240:r=25:d=2", "-f", "lavfi", "-i", "sine=duration=2",
                              "-c:v", "mpeg4", "-c:a", "libmp3lame"});
        // Appending after the finished AVI means the duration test still expects 2 s and the
        // autostart test still expects it to play through to Stopped despite the trailing bytes.
        QByteArray avi = testing_support::readFile(path("template.avi"));
        avi.append(QByteArray(2000, 'Z'));
        testing_support::writeFile(path("template.avi"), avi);
        // A song name as users write them: Chinese characters and a space.
        ASSERT_TRUE(QFile::copy(path("tone.wav"), path("歌曲 1 副本.wav")));
        // The middle third of the video overwritten with noise.
        QByteArray damaged = testing_support::readFile(path("red.mpg"));
        // The byte pattern is computed from the index rather than drawn at random, so damaged.mpg
        // is identical on every run. The autostart test expects it to play to the end.
        for (qsizetype i = damaged.size() / 3; i < 2 * damaged.size() / 3; ++i) damaged[i] = char((i * 31) ^ 0x5a);
        testing_support::writeFile(path("damaged.mpg"), damaged);
        QByteArray garbage;
        // 20,000 bytes from a fixed arithmetic sequence with no media structure. The player must
        // refuse the file with one error that names it.
        for (int i = 0; i < 20000; ++i) garbage.append(char((i * 7919 + 13) % 251));
        testing_support::writeFile(path("garbage.mp3"), garbage);
        // A zero-length file, which must also fail with an error.
        testing_support::writeFile(path("empty.wav"), QByteArray());
    }
    // Runs once after the last test. Deleting the directory also removes files that tests created
    // in it, such as the copy made for the removal test.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite, because dir_ is null outside that
    // span.
    static QString path(const QString& name) { return dir_->filePath(name); }

    // The prepends run in reverse, so the arguments become "-v error -y" plus the caller's
    // arguments, with the output path last. Either ASSERT ends only this helper, and the second
    // one prints ffmpeg's stderr to show why the command failed.
    static void make(const QString& name, QStringList args) {
        args.prepend("-y");
        args.prepend("error");
        args.prepend("-v");
        args.append(path(name));
        QProcess p;
        p.start("ffmpeg", args);
        ASSERT_TRUE(p.waitForFinished(60000)) << name.toStdString();
        ASSERT_EQ(p.exitCode(), 0) << name.toStdString() << p.readAllStandardError().toStdString();
    }

    static QTemporaryDir* dir_;
};
QTemporaryDir* MediaFiles::dir_ = nullptr;

// Records every play state the player reports.
struct StateLog {
    // The player is the context object, so both connections end when the player is destroyed. The
    // lambdas capture this, so the log must still be alive whenever the player emits. Each test
    // declares it after the player so that this holds.
    explicit StateLog(TWindowsMediaPlayer& p) {
        QObject::connect(&p, &TWindowsMediaPlayer::PlayStateChange, &p, [this](int s) { states.append(s); });
        QObject::connect(&p, &TWindowsMediaPlayer::MediaError, &p, [this](const QString& r) { errors.append(r); });
    }
    // Kept in emission order, because several tests compare the whole sequence.
    QList<int> states;
    QStringList errors;
};

// Minutes and seconds are truncated, not rounded, and minutes never roll into hours. For example,
// 4503.7 s is 75 whole minutes (4500 s) plus 3 s, giving "75:03". Negative and NaN inputs give
// "00:00".
TEST(MediaClockText, Table) {
    const struct {
        const char* name;
        double seconds;
        const char* expected;
    } cases[] = {
        {"zero", 0.0, "00:00"},
        {"truncated, not rounded", 59.99, "00:59"},
        {"one minute", 60.0, "01:00"},
        {"a song", 245.7, "04:05"},
        {"just under an hour", 3599.999, "59:59"},
        {"minutes go on past 59", 4503.7, "75:03"},
        {"three-digit minutes", 6000.0, "100:00"},
        {"negative", -3.0, "00:00"},
        {"not a number", std::nan(""), "00:00"},
    };
    // Comparing as std::string lets a failure print both texts, and the case name marks the
    // failing row.
    for (const auto& c : cases) EXPECT_EQ(media::formatMediaClock(c.seconds).toStdString(), c.expected) << c.name;
}

// The length must be known straight after setURL, with no playback and no waiting. With autostart
// off, the state stays Ready. noxing.mp3 must give its real 6 s and not the inflated guess
// described at its creation.
TEST_F(MediaFiles, DurationIsKnownWhenUrlIsSet) {
    const struct {
        const char* file;
        double seconds;
        double tolerance;
        const char* text;
        bool video;
    } cases[] = {
        {"tone.mp3", 2.0, 0.1, "00:02", false},    {"noxing.mp3", 6.0, 0.1, "00:06", false},
        {"tone.wav", 1.5, 0.01, "00:01", false},   {"歌曲 1 副本.wav", 1.5, 0.01, "00:01", false},
        {"red.mpg", 2.0, 0.15, "00:02", true},     {"silent.mpg", 1.0, 0.1, "00:01", true},
        {"template.avi", 2.0, 0.1, "00:02", true},
    };
    // One player is reused for every case, so each setURL must replace the previous file's
    // duration, text and video flag.
    TWindowsMediaPlayer player;
    player.setAutoStart(false);
    for (const auto& c : cases) {
        player.setURL(path(c.file));
        const auto m = player.currentMedia();
        EXPECT_NEAR(m.duration, c.seconds, c.tolerance) << c.file;
        EXPECT_EQ(m.durationString.toStdString(), c.text) << c.file;
        EXPECT_EQ(player.hasVideo(), c.video) << c.file;
        EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Ready) << c.file;
        EXPECT_TRUE(player.errorString().isEmpty()) << c.file;
    }
}

// Each bad file must produce exactly one MediaError whose text contains the file name and equals
// errorString(). The duration must stay zero with an empty text, and play must never reach
// Playing.
TEST_F(MediaFiles, UnplayableFileReportsErrorAndKeepsDurationZero) {
    const char* files[] = {"garbage.mp3", "empty.wav", "missing.mp3"};
    for (const char* file : files) {
        // A fresh player and log per file, so that the error count covers one file only.
        TWindowsMediaPlayer player;
        StateLog log(player);
        player.setURL(path(file));
        // This is an ASSERT, so errors[0] below is never read when the list is empty.
        ASSERT_EQ(log.errors.size(), 1) << file;
        EXPECT_TRUE(log.errors[0].contains(file)) << log.errors[0].toStdString();
        EXPECT_EQ(player.errorString(), log.errors[0]);
        EXPECT_EQ(player.currentMedia().duration, 0.0) << file;
        EXPECT_TRUE(player.currentMedia().durationString.isEmpty()) << file;
        player.play();
        EXPECT_NE(player.playState(), TWindowsMediaPlayer::Playing) << file;
        EXPECT_FALSE(log.states.contains(TWindowsMediaPlayer::Playing)) << file;
    }
    // A good file afterwards clears the error.
    TWindowsMediaPlayer player;
    player.setAutoStart(false);
    // A failing URL followed by a good one on the same player must leave no error behind.
    player.setURL(path("garbage.mp3"));
    player.setURL(path("tone.wav"));
    EXPECT_TRUE(player.errorString().isEmpty());
    EXPECT_GT(player.currentMedia().duration, 0.0);
}

// The open-time probe succeeds, so the failure can only come when play reopens the file. The error
// arrives later, so it is awaited, and the state must end at Stopped.
TEST_F(MediaFiles, FileRemovedAfterOpeningFailsOnPlay) {
    const QString copy = path("gone.wav");
    ASSERT_TRUE(QFile::copy(path("tone.wav"), copy));
    TWindowsMediaPlayer player;
    StateLog log(player);
    player.setAutoStart(false);
    player.setURL(copy);
    ASSERT_GT(player.currentMedia().duration, 0.0);
    ASSERT_TRUE(QFile::remove(copy));
    player.play();
    EXPECT_TRUE(waitUntil([&] { return !log.errors.isEmpty(); }, 3000));
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Stopped);
}

// Default autostart. Each file must emit exactly Transitioning, Ready, Playing, MediaEnded,
// Stopped, including the file whose sound ends before its picture and the damaged and padded
// files.
TEST_F(MediaFiles, AutoStartPlaysToTheEndThenStops) {
    for (const char* file : {"tone.wav", "red.mpg", "shortsound.mpg", "damaged.mpg", "template.avi"}) {
        TWindowsMediaPlayer player;
        StateLog log(player);
        QElapsedTimer clock;
        clock.start();
        player.setURL(path(file));
        // Playing is reached inside setURL itself, without waiting.
        EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Playing) << file;
        ASSERT_TRUE(waitUntil([&] { return player.playState() == TWindowsMediaPlayer::Stopped; }, 8000)) << file;
        // Not a timing check: the end must not come before the media played.
        EXPECT_GE(clock.elapsed(), qint64(player.currentMedia().duration * 1000) - 200) << file;
        const QList<int> expected{TWindowsMediaPlayer::Transitioning, TWindowsMediaPlayer::Ready,
                                  TWindowsMediaPlayer::Playing, TWindowsMediaPlayer::MediaEnded,
                                  TWindowsMediaPlayer::Stopped};
        EXPECT_EQ(log.states, expected) << file;
        // The intro follower compares these two texts to see the end.
        EXPECT_EQ(player.currentPositionString(), player.currentMedia().durationString) << file;
        // Play after the end starts again from the beginning.
        player.play();
        // A position under 0.5 s shows the run restarted rather than staying at the end.
        EXPECT_LT(player.currentPosition(), 0.5) << file;
        EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Playing) << file;
    }
}

// Calls setURL re-entrantly from inside the MediaEnded signal. Only the first end switches songs,
// so the second end of tone.mp3 does not loop.
TEST_F(MediaFiles, NextSongSetInMediaEndedHandlerKeepsPlaying) {
    // The music list sets the next song's URL when the current one ends.
    TWindowsMediaPlayer player;
    StateLog log(player);
    int ended = 0;
    // Connected after the StateLog, so Qt calls the log's slot first and MediaEnded is recorded
    // before the new URL's states.
    QObject::connect(&player, &TWindowsMediaPlayer::PlayStateChange, &player, [&](int s) {
        if (s == TWindowsMediaPlayer::MediaEnded && ++ended == 1) player.setURL(path("tone.mp3"));
    });
    player.setURL(path("tone.wav"));
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }, 5000));
    EXPECT_EQ(player.URL(), path("tone.mp3"));
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Playing);
    // The old media's Stopped, which follows MediaEnded in the autostart sequence, must not be
    // logged after the new song's Playing.
    EXPECT_EQ(log.states.last(), TWindowsMediaPlayer::Playing);
    EXPECT_TRUE(waitUntil([&] { return ended == 2; }, 5000));
}

// Muted playback of the 2 s clip. Every step here ends before the media's end, so MediaEnded must
// never appear.
TEST_F(MediaFiles, StopReturnsToStartAndPauseHoldsThePosition) {
    TWindowsMediaPlayer player;
    StateLog log(player);
    player.setMute(true);
    player.setURL(path("red.mpg"));
    ASSERT_TRUE(waitUntil([&] { return player.currentPosition() >= 0.4; }, 3000));

    player.pause();
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Paused);
    const double held = player.currentPosition();
    QTest::qWait(300);
    // Exact equality: a paused position must not drift at all over 300 ms.
    EXPECT_DOUBLE_EQ(player.currentPosition(), held);

    player.play();
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Playing);
    ASSERT_TRUE(waitUntil([&] { return player.currentPosition() >= held + 0.2; }, 3000));
    EXPECT_GE(player.currentPosition(), held);

    player.stop();
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Stopped);
    // Stop resets the position to zero, but the duration stays known.
    EXPECT_EQ(player.currentPosition(), 0.0);
    EXPECT_EQ(player.currentPositionString(), "00:00");
    // The length stays known after stop.
    EXPECT_NEAR(player.currentMedia().duration, 2.0, 0.15);
    player.play();
    // Play after stop starts from the beginning, not from where stop happened.
    EXPECT_LT(player.currentPosition(), 0.3);
    player.stop();
    EXPECT_FALSE(log.states.contains(TWindowsMediaPlayer::MediaEnded));
}

// Seeking before play sets the start point. 1.2 s shows as "00:01" because the clock text
// truncates.
TEST_F(MediaFiles, PlayStartsWhereThePositionWasSet) {
    TWindowsMediaPlayer player;
    player.setAutoStart(false);
    player.setURL(path("red.mpg"));
    player.setCurrentPosition(1.2);
    EXPECT_EQ(player.currentPositionString(), "00:01");
    player.play();
    EXPECT_GE(player.currentPosition(), 1.2);
    player.setCurrentPosition(99);  // clamped to the end
    EXPECT_LE(player.currentPosition(), player.currentMedia().duration);

    // Paused, a new position is held there.
    player.setCurrentPosition(0.2);
    player.pause();
    // A seek while paused keeps the Paused state and holds the new position. The 200 ms wait
    // checks that nothing advances it.
    player.setCurrentPosition(1.0);
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Paused);
    QTest::qWait(200);
    EXPECT_NEAR(player.currentPosition(), 1.0, 0.05);
    player.play();
    EXPECT_TRUE(waitUntil([&] { return player.currentPosition() > 1.1; }, 3000));
}

// A readied run keeps the state and the position until play, and a new
// position given meanwhile is where play starts.
TEST_F(MediaFiles, PrepareHoldsUntilPlayAndFollowsANewPosition) {
    // prepare readies a run without starting it. The state stays Ready and the position stays
    // exactly at the set 0.4 until play.
    TWindowsMediaPlayer player;
    StateLog log(player);
    player.setAutoStart(false);
    player.setMute(true);
    player.setURL(path("red.mpg"));
    player.setCurrentPosition(0.4);
    player.prepare();
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Ready);
    QTest::qWait(200);
    EXPECT_DOUBLE_EQ(player.currentPosition(), 0.4);
    player.play();
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Playing);
    EXPECT_GE(player.currentPosition(), 0.4);
    ASSERT_TRUE(waitUntil([&] { return player.currentPosition() >= 0.7; }, 3000));

    player.stop();
    // The position is set after prepare this time, and play must still start from it.
    player.prepare();
    player.setCurrentPosition(1.2);
    player.play();
    EXPECT_GE(player.currentPosition(), 1.2);
    ASSERT_TRUE(waitUntil([&] { return player.currentPosition() >= 1.4; }, 3000));
    player.stop();
    // prepare and play never pass through Paused.
    EXPECT_FALSE(log.states.contains(TWindowsMediaPlayer::Paused));
}

// Clearing the log after the first file starts keeps only the states caused by the switch, which
// must arrive synchronously in this order.
TEST_F(MediaFiles, NewUrlWhilePlayingStopsTheOldMedia) {
    TWindowsMediaPlayer player;
    StateLog log(player);
    player.setURL(path("red.mpg"));
    ASSERT_TRUE(waitUntil([&] { return player.currentPosition() >= 0.2; }, 3000));
    log.states.clear();
    player.setURL(path("tone.wav"));
    const QList<int> expected{TWindowsMediaPlayer::Stopped, TWindowsMediaPlayer::Transitioning,
                              TWindowsMediaPlayer::Ready, TWindowsMediaPlayer::Playing};
    EXPECT_EQ(log.states, expected);
    // Under 0.2 s shows the new file started from zero instead of inheriting red.mpg's position.
    EXPECT_LT(player.currentPosition(), 0.2);
    EXPECT_NEAR(player.currentMedia().duration, 1.5, 0.01);
}

TEST_F(MediaFiles, SettingsKeepTheirValues) {
    TWindowsMediaPlayer player;
    // Defaults: autostart on, not muted, volume 100, UI mode "full".
    EXPECT_TRUE(player.autoStart());
    EXPECT_FALSE(player.mute());
    EXPECT_EQ(player.volume(), 100);
    EXPECT_EQ(player.uiMode(), "full");
    player.setURL(path("tone.mp3"));  // settings apply to a running player too
    player.setMute(true);
    player.setVolume(50);
    EXPECT_TRUE(player.mute());
    EXPECT_EQ(player.volume(), 50);
    // Volume is clamped to the range 0 to 100: 150 gives 100 and -5 gives 0.
    player.setVolume(150);
    EXPECT_EQ(player.volume(), 100);
    player.setVolume(-5);
    EXPECT_EQ(player.volume(), 0);
    player.setMute(false);
    EXPECT_FALSE(player.mute());
    player.setAutoStart(false);
    player.setURL(path("tone.wav"));
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Ready);
}

// Children are found by object name, so the player must keep these names. The time label reads
// position / duration, and "00:02" is the 2 s clip truncated.
TEST_F(MediaFiles, TransportControlsFollowUiMode) {
    TWindowsMediaPlayer player;
    player.resize(320, 240);
    player.show();
    player.setAutoStart(false);
    player.setURL(path("red.mpg"));
    auto* bar = player.findChild<QWidget*>("transportBar");
    auto* playPause = player.findChild<QToolButton*>("playPauseButton");
    auto* stop = player.findChild<QToolButton*>("stopButton");
    auto* slider = player.findChild<QSlider*>("positionSlider");
    auto* time = player.findChild<QLabel*>("timeLabel");
    ASSERT_TRUE(bar && playPause && stop && slider && time);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(time->text(), "00:00 / 00:02");

    QTest::mouseClick(playPause, Qt::LeftButton);
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Playing);
    // The tooltip changes with the play state on each click.
    EXPECT_EQ(playPause->toolTip(), "暂停");
    // Waits for the slider to move past 200, which shows it follows playback.
    ASSERT_TRUE(waitUntil([&] { return slider->value() > 200; }, 3000));
    QTest::mouseClick(playPause, Qt::LeftButton);
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Paused);
    EXPECT_EQ(playPause->toolTip(), "播放");
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(player.playState(), TWindowsMediaPlayer::Stopped);
    EXPECT_EQ(slider->value(), 0);

    // "none" hides the transport bar and "full" shows it again. Visibility is only meaningful
    // because the widget was shown.
    player.setUiMode("none");
    EXPECT_EQ(player.uiMode(), "none");
    EXPECT_FALSE(bar->isVisible());
    player.setUiMode("full");
    EXPECT_TRUE(bar->isVisible());
}

// UI mode "none" shows no transport bar. A 4:3 picture 150 high is 200 wide, centred at x 100 to
// 300 in the 400-wide widget, so x 10 and 390 must be black and x 110 and 290 red.
TEST_F(MediaFiles, VideoIsPaintedKeepingItsShape) {
    TWindowsMediaPlayer player;
    player.setUiMode("none");
    player.resize(400, 150);  // wider than 4:3: black bars left and right
    player.show();
    player.setURL(path("red.mpg"));
    // Loose thresholds, because lossy MPEG-1 coding does not reproduce pure red exactly.
    auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    // The first frame arrives asynchronously, so the centre pixel is polled before any checks.
    ASSERT_TRUE(waitUntil([&] { return isRed(player.grab().toImage().pixel(200, 75)); }, 3000));
    const QImage shot = player.grab().toImage();
    EXPECT_EQ(shot.pixel(10, 75), qRgb(0, 0, 0));   // left of the picture
    EXPECT_EQ(shot.pixel(390, 75), qRgb(0, 0, 0));  // right of it
    EXPECT_TRUE(isRed(shot.pixel(110, 75)));        // 4:3 at 150 high is 200 wide
    EXPECT_TRUE(isRed(shot.pixel(290, 75)));

    // Stop clears the picture.
    player.stop();
    // After stop, the centre pixel must be black again.
    EXPECT_EQ(player.grab().toImage().pixel(200, 75), qRgb(0, 0, 0));
}

TEST_F(MediaFiles, DestroyingWhilePlayingEndsTheWorker) {
    // Counts the entries in /proc/self/task, one per thread of this process on Linux.
    auto threads = [] { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    {
        // Created first so that threads the toolkit starts once are already counted in before. The
        // result of this waitUntil is not checked.
        TWindowsMediaPlayer warmUp;  // lets the toolkit start its own threads first
        warmUp.setURL(path("tone.wav"));
        waitUntil([&] { return warmUp.currentPosition() > 0.1; }, 2000);
    }
    const auto before = threads();
    for (int i = 0; i < 3; ++i) {
        auto player = std::make_unique<TWindowsMediaPlayer>();
        player->setURL(path("red.mpg"));
        ASSERT_TRUE(waitUntil([&] { return player->currentPosition() > 0.1; }, 3000));
        player->pause();  // a worker waiting on full queues must also end
        QTest::qWait(100);
        // Destroys the player while it is paused. The final count must not exceed the starting
        // one, so each player's worker has ended by then.
        player.reset();
    }
    EXPECT_LE(threads(), before);
}

}  // namespace
