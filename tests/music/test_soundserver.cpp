// The music player heard on a real sound server: a private PulseAudio daemon
// with a null sink, whose monitor is recorded while the real player plays a
// known tone. The tone must be heard, start promptly after play and end
// promptly after stop. Where no server can start the test fails and says why.

#include "media/mediaplayer.h"
#include "music/musiclist.h"
#include "music/playermeasure.h"

#include "soundserver.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace testing_support;

namespace {

constexpr double kToneHz = 1000;
constexpr int kWindow = MonitorRecording::kSampleRate / 100;  // 10 ms
constexpr double kHeard = 0.1;                                // tone level of a window that counts as heard
// Bounds for the start and the end of the sound, with the recording's own
// delay of a few milliseconds on top.
// Generous bounds: the sound device's own buffering and a loaded machine both
// add delay; the figures printed by the test show the usual values.
constexpr double kStartWithinMs = 400;
constexpr double kStopWithinMs = 400;

class SoundServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SuiteSoundServer::start(); }
    static void TearDownTestSuite() { SuiteSoundServer::stop(); }
    void SetUp() override {
        const QString problem = SuiteSoundServer::problem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
    static const PrivateSoundServer& server() { return SuiteSoundServer::server(); }
};

TEST_F(SoundServer, PlayerToneIsHeardPromptlyAndStopsWithStop) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tone = dir.filePath("tone.wav");
    ASSERT_TRUE(writeToneWav(tone, kToneHz, 5.0, 0.5));

    MonitorRecording recording(server());
    ASSERT_TRUE(recording.start()) << recording.error().toStdString();

    TWindowsMediaPlayer player;
    player.setAutoStart(false);
    player.setURL(tone);
    ASSERT_GT(player.currentMedia().duration, 0) << player.errorString().toStdString();
    recording.record(300);  // silence before

    const qint64 playMark = recording.mark();
    player.play();
    recording.record(1500);
    const qint64 stopMark = recording.mark();
    player.stop();
    recording.record(800);
    recording.stop();

    const QVector<double> levels = toneLevels(recording.samples(), kToneHz, MonitorRecording::kSampleRate, kWindow);
    const qsizetype playWindow = playMark / kWindow;
    const qsizetype stopWindow = stopMark / kWindow;
    ASSERT_GT(levels.size(), stopWindow + 60) << "the recording is shorter than the test";

    EXPECT_EQ(firstHeard(levels, 0, kHeard), firstHeard(levels, playWindow, kHeard)) << "sound before play";
    const qsizetype onset = firstHeard(levels, playWindow, kHeard);
    ASSERT_GE(onset, 0) << "the tone was never heard";
    const double startMs = MonitorRecording::samplesToMs((onset - playWindow) * kWindow);
    EXPECT_LE(startMs, kStartWithinMs) << "the tone starts " << startMs << " ms after play";

    // Heard all the way from its start to stop, at the level it was written.
    qsizetype quiet = 0;
    double loudest = 0;
    for (qsizetype i = onset; i < stopWindow; ++i) {
        quiet += levels[i] < kHeard;
        loudest = std::max(loudest, levels[i]);
    }
    EXPECT_EQ(quiet, 0) << "windows without the tone while playing";
    EXPECT_NEAR(loudest, 0.5, 0.1);

    const qsizetype end = lastHeard(levels, kHeard);
    const double tailMs = MonitorRecording::samplesToMs((end + 1 - stopWindow) * kWindow);
    EXPECT_LE(tailMs, kStopWithinMs) << "the tone goes on " << tailMs << " ms after stop";
    std::cout << "[ figures  ] start " << startMs << " ms after play, end " << tailMs << " ms after stop\n";
}

TEST_F(SoundServer, MeasuringSongsIsSilent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    album::AlbumState state;
    for (const char* name : {"a.wav", "b.wav"}) {
        ASSERT_TRUE(writeToneWav(dir.filePath(name), kToneHz, 2.0, 0.5));
        album::AddSongs(state, {dir.filePath(name)});
    }
    MonitorRecording recording(server());
    ASSERT_TRUE(recording.start()) << recording.error().toStdString();

    // The player starts every song it opens (autoStart), as the analysis
    // window's does; the measure keeps it muted throughout.
    TWindowsMediaPlayer player;
    const album::SongMeasure measure = album::MeasureWithPlayer(player, [] { QCoreApplication::processEvents(); });
    const album::MusicAnalysis analysis = album::AnalyseMusic(state, measure);
    EXPECT_TRUE(analysis.unreadable.isEmpty());
    EXPECT_NEAR(state.musicSeconds, 4.0, 0.01);
    recording.record(700);  // the last song plays on, muted, until stopped
    player.stop();
    recording.stop();

    const QVector<double> levels = toneLevels(recording.samples(), kToneHz, MonitorRecording::kSampleRate, kWindow);
    EXPECT_EQ(lastHeard(levels, kHeard), -1) << "a measured song was heard";
}

}  // namespace
