// The preview heard on a real sound server: a private PulseAudio daemon with
// a null sink, whose monitor is recorded while the main window previews an
// album whose song is a known tone. The tone must start with the photo
// part's first frame and stop with stop, play on without a gap when the
// picture cannot keep up, and go on through the outro until it ends. Where no
// server can start, the test fails and says why.
//
// The start is measured on the recording's own time line: the mark taken at
// the first frame is the number of samples recorded so far, which lags the
// true moment by the recording's delay, so the figure is the song's delay
// plus the recording's. The recording is calibrated against a reference: a
// bare sound device with a tiny buffer, started at a mark with the same tone,
// shows the least delay this measuring can show.

#include "albumwindowfixture.h"
#include "media/mediaplayer.h"
#include "preview/previewsound.h"
#include "shell/workfiles.h"
#include "soundserver.h"
#include "swf/flashcontrol.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iostream>

using albumtest::AlbumWindowTest;
using testing_support::firstHeard;
using testing_support::lastHeard;
using testing_support::MonitorRecording;
using testing_support::PrivateSoundServer;
using testing_support::SuiteSoundServer;
using testing_support::waitUntil;
using testing_support::writeFile;

namespace {

constexpr double kToneHz = 1000;
constexpr int kWindow = MonitorRecording::kSampleRate / 100;  // 10 ms
constexpr double kHeard = 0.1;
constexpr double kStartWithinMs = 100;
constexpr double kStopWithinMs = 150;

// The delay (ms) between a mark and the first sound of a bare device, with a
// 20 ms buffer, started at the mark: the floor of the measurement.
double referenceStartMs(const PrivateSoundServer& server) {
    MonitorRecording recording(server);
    if (!recording.start()) return -1;
    recording.record(200);
    QAudioFormat format;
    format.setSampleRate(MonitorRecording::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSink sink(QMediaDevices::defaultAudioOutput(), format);
    sink.setBufferSize(MonitorRecording::kSampleRate * 2 / 50);
    QByteArray tone(MonitorRecording::kSampleRate * 2 / 2, Qt::Uninitialized);  // half a second
    for (int i = 0; i < tone.size() / 2; ++i) {
        const auto v = qint16(16000 * std::sin(2 * M_PI * kToneHz * i / MonitorRecording::kSampleRate));
        tone[2 * i] = char(v & 0xff);
        tone[2 * i + 1] = char((v >> 8) & 0xff);
    }
    const qint64 mark = recording.mark();
    QIODevice* io = sink.start();
    if (!io) return -1;
    qint64 written = 0;
    QElapsedTimer played;
    played.start();
    while (played.elapsed() < 400) {
        const qint64 room = std::min(sink.bytesFree(), qint64(tone.size()) - written);
        if (room > 0) written += io->write(tone.constData() + written, room);
        recording.record(2);
    }
    sink.stop();
    recording.stop();
    const QVector<double> levels =
        testing_support::toneLevels(recording.samples(), kToneHz, MonitorRecording::kSampleRate, kWindow);
    const qsizetype onset = firstHeard(levels, 0, kHeard);
    return onset < 0 ? -1 : MonitorRecording::samplesToMs((onset - mark / kWindow) * kWindow);
}

// Makes every picture of a widget take `ms` to draw: a picture that cannot
// keep up with 25 frames a second.
class SlowPainter : public QObject {
public:
    explicit SlowPainter(int ms) : ms_(ms) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) QThread::msleep(ms_);
        return false;
    }

private:
    int ms_;
};

class PreviewSoundServerTest : public AlbumWindowTest {
protected:
    static void SetUpTestSuite() { SuiteSoundServer::start(); }
    static void TearDownTestSuite() { SuiteSoundServer::stop(); }
    void SetUp() override {
        const QString problem = SuiteSoundServer::problem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        AlbumWindowTest::SetUp();
    }
    static const PrivateSoundServer& server() { return SuiteSoundServer::server(); }

    // The two players of the preview's sound track.
    QList<TWindowsMediaPlayer*> soundPlayers() const {
        return main_->findChildren<TWindowsMediaPlayer*>(QRegularExpression(QStringLiteral("^PreviewSoundPlayer")));
    }
    // Counts every pause of the sound track's players.
    void countPauses(int& pauses) {
        for (TWindowsMediaPlayer* player : soundPlayers())
            QObject::connect(player, &TWindowsMediaPlayer::PlayStateChange, main_, [&pauses](int state) {
                if (state == TWindowsMediaPlayer::Paused) ++pauses;
            });
    }
    // The position of the song heard now, -1 when none plays.
    double soundPosition() const {
        for (TWindowsMediaPlayer* player : soundPlayers())
            if (player->playState() == TWindowsMediaPlayer::Playing) return player->currentPosition();
        return -1;
    }
    void importTone(const QString& name, double seconds) {
        const QString tone = sources_.filePath(name);
        ASSERT_TRUE(testing_support::writeToneWav(tone, kToneHz, seconds, 0.5));
        chooser_.answers << QStringList{tone};
        main_->suiButton10->click();
        ASSERT_EQ(state().music.size(), 1);
    }
    // Records while the event loop runs until `done`, at most `ms`.
    static void recordUntil(MonitorRecording& recording, const std::function<bool()>& done, int ms) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < ms) recording.record(20);
    }
};

// Silences in the recorded tone: quieter than this (the tone peaks at 16,000)
// for more than 50 ms.
constexpr int kQuiet = 1000;
constexpr qint64 kLongestSilence = MonitorRecording::kSampleRate / 20;

TEST_F(PreviewSoundServerTest, SongIsHeardFromThePhotoPartsFirstFrameUntilStop) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    importPhotos(makePhotos(2));
    const QString tone = sources_.filePath("tone.wav");
    ASSERT_TRUE(testing_support::writeToneWav(tone, kToneHz, 8.0, 0.5));
    chooser_.answers << QStringList{tone};
    main_->suiButton10->click();
    ASSERT_EQ(state().music.size(), 1);

    MonitorRecording recording(server());
    ASSERT_TRUE(recording.start()) << recording.error().toStdString();
    recording.record(300);  // silence before
    qint64 firstFrameMark = -1;
    QObject::connect(main_->Edit2, &QLineEdit::textChanged, main_, [&](const QString& count) {
        if (count == "0" && firstFrameMark < 0) firstFrameMark = recording.mark();
    });
    main_->suiButton1->click();
    recording.record(1500);
    ASSERT_GE(firstFrameMark, 0) << "the photo part never showed a frame";
    const qint64 stopMark = recording.mark();
    auto* sound = main_->findChild<PreviewSoundTrack*>();
    ASSERT_NE(sound, nullptr);
    const album::PreviewPlayback::FollowFigures& follow = main_->previewPlayback().followFigures();
    std::cout << "[ figures  ] the picture held " << follow.holds << " times, stepped on " << follow.catchUps
              << " times over " << follow.framesStepped << " frames; frame count " << main_->Edit2->text().toStdString()
              << "\n";
    main_->suiButton3->click();
    recording.record(800);
    recording.stop();

    const QVector<double> levels =
        testing_support::toneLevels(recording.samples(), kToneHz, MonitorRecording::kSampleRate, kWindow);
    const qsizetype frameWindow = firstFrameMark / kWindow;
    const qsizetype stopWindow = stopMark / kWindow;
    ASSERT_GT(levels.size(), stopWindow + 60) << "the recording is shorter than the test";
    const qsizetype onset = firstHeard(levels, 0, kHeard);
    ASSERT_GE(onset, 0) << "the song was never heard";
    const double startMs = MonitorRecording::samplesToMs((onset - frameWindow) * kWindow);
    EXPECT_LE(std::abs(startMs), kStartWithinMs) << "the song starts " << startMs << " ms from the first frame";
    qsizetype quiet = 0;
    for (qsizetype i = onset; i < stopWindow; ++i) quiet += levels[i] < kHeard;
    // The sound never waits for the picture: a window or two at the edges of
    // the measuring, nothing more.
    EXPECT_LE(quiet, 5) << "windows without the song while the preview played";
    const double tailMs = MonitorRecording::samplesToMs((lastHeard(levels, kHeard) + 1 - stopWindow) * kWindow);
    EXPECT_LE(tailMs, kStopWithinMs) << "the song goes on " << tailMs << " ms after stop";
    std::cout << "[ figures  ] song starts " << startMs << " ms from the first frame, ends " << tailMs
              << " ms after stop; a bare device starts " << referenceStartMs(server())
              << " ms after its mark (the measurement's floor)\n";
}

// Each picture takes 70 ms to draw, so the effects movie cannot show 25
// frames a second: the song plays on without a pause or a gap and the picture
// follows it, skipping frames, still counting every frame of the album.
TEST_F(PreviewSoundServerTest, SongPlaysOnWithoutAGapWhileThePictureIsLate) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    importPhotos(makePhotos(2));
    importTone("tone.wav", 8.0);
    int pauses = 0;
    countPauses(pauses);
    SlowPainter slow(70);
    main_->previewArea().xiao_guo_Flash->installEventFilter(&slow);

    MonitorRecording recording(server());
    ASSERT_TRUE(recording.start()) << recording.error().toStdString();
    recording.record(300);
    // At every frame step: the frame count against the sound's position.
    struct Reading {
        int count;
        double sound;
    };
    QList<Reading> readings;
    QObject::connect(main_->Edit2, &QLineEdit::textChanged, main_, [&](const QString& count) {
        readings << Reading{count.toInt(), soundPosition()};
    });
    main_->suiButton1->click();
    recordUntil(
        recording, [&] { return !main_->Timer3->isActive(); }, 15000);
    const qint64 endMark = recording.mark();
    main_->previewArea().xiao_guo_Flash->removeEventFilter(&slow);
    ASSERT_FALSE(main_->Timer3->isActive()) << "the photo part never ended";
    recording.record(300);
    recording.stop();

    EXPECT_EQ(pauses, 0) << "the sound paused for the picture";
    ASSERT_FALSE(readings.isEmpty());
    EXPECT_EQ(readings.back().count, 99) << "every frame of the pass is counted";
    for (qsizetype i = 1; i < readings.size(); ++i)
        ASSERT_EQ(readings[i].count, readings[i - 1].count + 1) << "frames are counted one by one, in order";
    for (const Reading& reading : readings)
        if (reading.count >= 10 && reading.sound >= 0) {
            EXPECT_NEAR(reading.count * 0.04, reading.sound, 0.15) << "the picture at frame " << reading.count;
        }

    const QVector<qint16>& samples = recording.samples();
    qint64 onset = -1;
    for (qint64 i = 0; i < samples.size() && onset < 0; ++i)
        if (std::abs(int(samples[i])) >= kQuiet) onset = i;
    ASSERT_GE(onset, 0) << "the song was never heard";
    // Until a little before the photo part's end, whose step the mark follows;
    // the song fades out over the album's last two seconds, and is quiet
    // only for its last tenth of a second.
    const qint64 until = endMark - MonitorRecording::kSampleRate * 3 / 10;
    ASSERT_GT(until - onset, 3 * MonitorRecording::kSampleRate) << "the photo part was heard for too short a time";
    const QVector<testing_support::Silence> gaps =
        testing_support::findSilences(samples, onset, until, kQuiet, kLongestSilence);
    for (const testing_support::Silence& gap : gaps)
        ADD_FAILURE() << "a gap of " << MonitorRecording::samplesToMs(gap.length) << " ms at "
                      << MonitorRecording::samplesToMs(gap.start - onset) << " ms";
}

// Without an outro the song fades out with the album's last two seconds (a
// 4-second photo part): heard fully three seconds before the end, far
// quieter over the last half second, and about half as loud a second before
// the end.
TEST_F(PreviewSoundServerTest, WithoutAnOutroTheSongFadesOutWithTheAlbumsEnd) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    importPhotos(makePhotos(2));
    importTone("tone.wav", 8.0);
    auto* sound = main_->findChild<PreviewSoundTrack*>();
    ASSERT_NE(sound, nullptr);

    MonitorRecording recording(server());
    ASSERT_TRUE(recording.start()) << recording.error().toStdString();
    recording.record(300);
    qint64 firstFrameMark = -1;
    QObject::connect(main_->Edit2, &QLineEdit::textChanged, main_, [&](const QString& count) {
        if (count == "0" && firstFrameMark < 0) firstFrameMark = recording.mark();
    });
    int volumeAtTheEnd = -1;
    QObject::connect(main_->Edit2, &QLineEdit::textChanged, main_, [&](const QString& count) {
        if (count == "98") volumeAtTheEnd = sound->volume();
    });
    main_->suiButton1->click();
    recordUntil(
        recording, [&] { return !main_->Timer3->isActive(); }, 10000);
    ASSERT_FALSE(main_->Timer3->isActive()) << "the photo part never ended";
    recording.record(300);
    recording.stop();
    ASSERT_GE(firstFrameMark, 0) << "the photo part never showed a frame";
    // The volume counts on a logarithmic scale: 37 is a tenth of the level.
    EXPECT_LT(volumeAtTheEnd, 37) << "the players' volume on the frame before the last";
    EXPECT_EQ(sound->volume(), 100) << "the next preview starts at full volume";

    const QVector<double> levels =
        testing_support::toneLevels(recording.samples(), kToneHz, MonitorRecording::kSampleRate, kWindow);
    // The mean level between two times from the first frame (the album ends
    // at 4 s; the sound is heard a little after the marks, alike for both).
    auto level = [&](double from, double to) {
        const qsizetype first = (firstFrameMark + qint64(from * MonitorRecording::kSampleRate)) / kWindow;
        const qsizetype last = (firstFrameMark + qint64(to * MonitorRecording::kSampleRate)) / kWindow;
        double sum = 0;
        for (qsizetype i = first; i < last && i < levels.size(); ++i) sum += levels[i];
        return last > first ? sum / double(last - first) : 0.0;
    };
    const double full = level(1.0, 1.5);
    EXPECT_GT(full, kHeard) << "the song is heard before the fade";
    EXPECT_LT(level(3.5, 4.0), full * 0.3) << "the song does not fade out";
    EXPECT_NEAR(level(2.9, 3.1) / full, 0.5, 0.15) << "a second before the end";
}

// The songs play from the photo part's first frame to the outro's end,
// starting over when they run out (a 1.5-second song for a 2-second photo
// part and a 2-second outro), and stop with the outro.
TEST_F(PreviewSoundServerTest, SongsGoOnThroughTheOutroAndStopWithIt) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 50));
    importPhotos(makePhotos(2));
    for (int copy : {1, 2}) writeFile(work(album::workfiles::outroMovieCopy(copy)), albumtest::minimalSwf(50));
    main_->previewArea().Pian_Wei_FLASH->setMovie(work(album::workfiles::outroMovieCopy(1)));
    state().outroMovie = work(album::workfiles::outroMovieCopy(1));
    importTone("tone.wav", 1.5);

    MonitorRecording recording(server());
    ASSERT_TRUE(recording.start()) << recording.error().toStdString();
    recording.record(300);
    main_->suiButton1->click();
    recordUntil(
        recording, [&] { return main_->Timer6->isActive(); }, 10000);
    ASSERT_TRUE(main_->Timer6->isActive()) << "the outro never started";
    const qint64 outroMark = recording.mark();
    recordUntil(
        recording, [&] { return !main_->Timer6->isActive(); }, 10000);
    ASSERT_FALSE(main_->Timer6->isActive()) << "the outro never ended";
    const qint64 endMark = recording.mark();
    recording.record(800);
    recording.stop();

    const QVector<double> levels =
        testing_support::toneLevels(recording.samples(), kToneHz, MonitorRecording::kSampleRate, kWindow);
    const qsizetype outroWindow = outroMark / kWindow;
    const qsizetype endWindow = endMark / kWindow;
    ASSERT_GT(levels.size(), endWindow + 60) << "the recording is shorter than the test";
    ASSERT_GT(endWindow - outroWindow, 50) << "the outro lasted under half a second";
    qsizetype quiet = 0;
    for (qsizetype i = outroWindow + 5; i < endWindow - 5; ++i) quiet += levels[i] < kHeard;
    EXPECT_LE(quiet, 5) << "windows of the outro without the song, of " << endWindow - outroWindow;
    const double tailMs = MonitorRecording::samplesToMs((lastHeard(levels, kHeard) + 1 - endWindow) * kWindow);
    EXPECT_LE(tailMs, kStopWithinMs) << "the song goes on " << tailMs << " ms after the outro";
}

}  // namespace
