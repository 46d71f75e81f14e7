// The preview heard on a real sound server: a private PulseAudio daemon with
// a null sink, whose monitor is recorded while the main window previews an
// album whose song is a known tone. The tone must start with the photo
// part's first frame and stop with stop. Where no server can start, the test
// fails and says why.
//
// The start is measured on the recording's own time line: the mark taken at
// the first frame is the number of samples recorded so far, which lags the
// true moment by the recording's delay, so the figure is the song's delay
// plus the recording's. The recording is calibrated against a reference: a
// bare sound device with a tiny buffer, started at a mark with the same tone,
// shows the least delay this measuring can show.

#include "albumwindowfixture.h"
#include "preview/previewsound.h"
#include "soundserver.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <iostream>

using albumtest::AlbumWindowTest;
using testing_support::MonitorRecording;
using testing_support::PrivateSoundServer;
using testing_support::SuiteSoundServer;
using testing_support::firstHeard;
using testing_support::lastHeard;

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
};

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
    std::cout << "[ figures  ] " << sound->corrections() << " corrections, largest drift "
              << sound->largestDrift() * 1000 << " ms, frame count " << main_->Edit2->text().toStdString() << "\n";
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
    // The sound waits for a late picture (or is moved to it) now and then,
    // each time for a few windows; a song that stopped or never followed
    // would leave far more.
    EXPECT_LE(quiet, 5 + 8 * sound->corrections()) << "windows without the song while the preview played";
    const double tailMs = MonitorRecording::samplesToMs((lastHeard(levels, kHeard) + 1 - stopWindow) * kWindow);
    EXPECT_LE(tailMs, kStopWithinMs) << "the song goes on " << tailMs << " ms after stop";
    std::cout << "[ figures  ] song starts " << startMs << " ms from the first frame, ends " << tailMs
              << " ms after stop; a bare device starts " << referenceStartMs(server())
              << " ms after its mark (the measurement's floor)\n";
}

}  // namespace
