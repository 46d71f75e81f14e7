// Preview speed: a 60-second preview of 20 photos in the shipped trial
// template (352 x 288), its song heard on a private sound server (a PulseAudio
// daemon of its own with a null sink, as the sound tests use). The real main
// window plays it on the offscreen platform; every frame step is timed.
//
// Prints: the load average, frames counted and pictures painted, late frames
// (steps more than one and a half frame periods apart), skipped frames
// (numbers the steps passed over), the picture's total lag behind the 25
// frames a second, the drift between the sound heard and the picture's frame
// time (largest and mean, at each step), the gaps heard in the music, how
// often the picture was held for the sound or stepped on to it, the sound
// players' pauses, and the processor time of this process over the wall time.
//
// The music is two songs that play as one: a steady 300 Hz tone, never
// silent, with an 80 ms beep of 1 kHz at every whole second. The beeps mark
// the drift; any silence over 10 ms in the recording between the first and
// the last sound heard is a gap.
//
// Usage: bench_preview [seconds] [--unrecorded]   (default 60 seconds)
//
// The recording asks the server for 10 ms blocks, so the null sink runs with
// short buffers while it is recorded. --unrecorded leaves the sink at its own
// long buffers, as a server with no other client has them: the player then
// gets coarse, late position reports; the heard drift and the gaps cannot be
// measured but the player's estimate and the picture's corrections can.
//
// Run it beside a load to see the music stay whole, for instance a parallel
// build of the project in a scratch build folder (make -j8) and a few busy
// loops.

#include "albumwindowfixture.h"
#include "media/mediaplayer.h"
#include "movies.h"
#include "music/synclength.h"
#include "preview/previewarea.h"
#include "preview/previewsound.h"
#include "soundserver.h"
#include "swf/flashcontrol.h"
#include "templatepack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The machine's load average over the last minute, from /proc/loadavg.
double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

// The music: a steady tone with a beep at every whole second.
constexpr double kToneHz = 300;
constexpr double kToneAmplitude = 0.1;  // under the beep's onset threshold
constexpr double kBeepHz = 1000;
constexpr double kBeepSeconds = 0.08;
constexpr double kBeepAmplitude = 0.5;
double musicAt(double t) {
    double v = kToneAmplitude * std::sin(2 * M_PI * kToneHz * t);
    const double inSecond = t - std::floor(t);
    if (t >= 1 && inSecond < kBeepSeconds) v += kBeepAmplitude * std::sin(2 * M_PI * kBeepHz * inSecond);
    return v;
}

// Silences in the recorded music: quieter than this (the tone peaks at
// 3,277) for at least 10 ms.
constexpr int kQuiet = 300;
constexpr int kGapSamples = testing_support::MonitorRecording::kSampleRate / 100;

struct Gaps {
    double heardSeconds = 0;  // from the first sound heard to the last
    int count = 0;            // silences over 10 ms between them
    int over50 = 0;
    double largestMs = 0;
    double totalMs = 0;
    QStringList where;  // "at s: ms" of the first ten
};

Gaps measureGaps(const QVector<qint16>& samples) {
    Gaps gaps;
    qint64 first = -1, last = -1;
    for (qint64 i = 0; i < samples.size(); ++i)
        if (std::abs(int(samples[i])) >= kQuiet) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return gaps;
    gaps.heardSeconds = double(last - first) / testing_support::MonitorRecording::kSampleRate;
    for (const testing_support::Silence& silence :
         testing_support::findSilences(samples, first, last, kQuiet, kGapSamples)) {
        const double ms = testing_support::MonitorRecording::samplesToMs(silence.length);
        ++gaps.count;
        if (ms > 50) ++gaps.over50;
        gaps.largestMs = std::max(gaps.largestMs, ms);
        gaps.totalMs += ms;
        if (gaps.where.size() < 10)
            gaps.where << QStringLiteral("%1 s: %2 ms")
                              .arg(double(silence.start - first) / testing_support::MonitorRecording::kSampleRate, 0,
                                   'f', 2)
                              .arg(ms, 0, 'f', 0);
    }
    return gaps;
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Step {
    qint64 ns = 0;        // since the first step
    qint64 recorded = 0;  // samples of the monitor recording taken in by then
    int count = 0;        // the preview's frame count
    int frameNum = 0;     // the effects movie's frame
    double sound = -1;    // the sound track's clock (s), -1 before it plays
};

struct HeardDrift {
    int beeps = 0;
    double largest = 0;  // signed, the largest in size
    double meanSize = 0;
    double mean = 0;
};

// The beep of second k belongs to the step that shows frame count 25 k. A
// recorded sample's moment: its index over the rate, plus the recording's
// start, which is no later than any step's moment less the samples taken in
// by then.
HeardDrift measureHeardDrift(const std::vector<Step>& steps, const QVector<qint16>& samples, int seconds) {
    constexpr double rate = testing_support::MonitorRecording::kSampleRate;
    HeardDrift result;
    if (steps.empty()) return result;
    double start = 1e9;
    for (const Step& step : steps) start = std::min(start, step.ns / 1e9 - step.recorded / rate);
    double sizes = 0, sum = 0;
    for (int k = 1; k < seconds; ++k) {
        const auto shown = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.count == 25 * k; });
        if (shown == steps.end()) continue;
        const double pictureAt = shown->ns / 1e9;
        // The onset: the first loud sample within half a second either way.
        const qint64 from = std::max<qint64>(0, qint64((pictureAt - 0.45 - start) * rate));
        const qint64 to = std::min<qint64>(samples.size(), qint64((pictureAt + 0.45 - start) * rate));
        qint64 onset = -1;
        for (qint64 i = from; i < to; ++i)
            if (std::abs(int(samples[i])) > 4000) {
                onset = i;
                break;
            }
        if (onset < 0) continue;
        const double drift = start + onset / rate - pictureAt;
        ++result.beeps;
        sizes += std::abs(drift);
        sum += drift;
        if (std::abs(drift) > std::abs(result.largest)) result.largest = drift;
    }
    if (result.beeps) {
        result.meanSize = sizes / result.beeps;
        result.mean = sum / result.beeps;
    }
    return result;
}

// Counts the paint events of a widget: the pictures it really drew.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The window fixture of the tests, driven by hand.
class PreviewBench : public albumtest::AlbumWindowTest {
public:
    void TestBody() override {}
    int run(const testing_support::PrivateSoundServer& server, int seconds, bool recorded);
};

int PreviewBench::run(const testing_support::PrivateSoundServer& server, int seconds, bool recorded) {
    SetUp();
    if (!startUp()) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    std::printf("packing the trial template and making 20 photos and %d seconds of music ...\n", seconds);
    const QStringList photos = makePhotos(20);
    const moviemaker::EffectsDesign design = moviemaker::StandardDesigns().front();
    const QString templateFile = sources_.filePath("trial.avi");
    if (const pm::Status packed = moviemaker::PackTemplate(design, photos.mid(0, 2), QString(), templateFile);
        !packed) {
        std::fprintf(stderr, "the template could not be packed: %s\n", qPrintable(packed.error()));
        return 1;
    }
    importTemplate(templateFile);
    importPhotos(photos);
    // Two songs, split at a whole second, that together play as one tone.
    const int firstSongSeconds = seconds / 2;
    const QString song1 = sources_.filePath("song1.wav");
    const QString song2 = sources_.filePath("song2.wav");
    testing_support::writeWav(song1, firstSongSeconds, musicAt);
    testing_support::writeWav(song2, seconds - firstSongSeconds,
                              [&](double t) { return musicAt(t + firstSongSeconds); });
    chooser_.answers << QStringList{song1, song2};
    main_->suiButton10->click();
    if (state().music.size() != 2 || state().photos.size() != 20) {
        std::fprintf(stderr, "the album was not set up: %d songs, %d photos\n", int(state().music.size()),
                     int(state().photos.size()));
        return 1;
    }
    // The photo part lasts as long as the music.
    album::ApplySyncMode(state(), album::SyncMusicLength, main_->previewArea().xiao_guo_Flash->TotalFrames());

    std::vector<Step> steps;
    steps.reserve(size_t(seconds) * 30);
    testing_support::MonitorRecording recording(server);
    if (recorded && !recording.start()) {
        std::fprintf(stderr, "the sound server's monitor could not be recorded: %s\n", qPrintable(recording.error()));
        return 1;
    }
    // Every pause of the sound track's players.
    int soundPauses = 0;
    for (auto* player :
         main_->findChildren<TWindowsMediaPlayer*>(QRegularExpression(QStringLiteral("^PreviewSoundPlayer"))))
        QObject::connect(player, &TWindowsMediaPlayer::PlayStateChange, main_, [&](int state) {
            if (state == TWindowsMediaPlayer::Paused) ++soundPauses;
        });
    QElapsedTimer clock;
    auto* sound = main_->findChild<PreviewSoundTrack*>();
    TShockwaveFlash* effects = main_->previewArea().xiao_guo_Flash;
    QObject::connect(main_->Edit2, &QLineEdit::textChanged, main_, [&](const QString& text) {
        bool ok = false;
        const int count = text.toInt(&ok);
        if (!ok || count < 0) return;
        if (steps.empty()) clock.start();
        Step step;
        step.ns = clock.nsecsElapsed();
        step.count = count;
        step.frameNum = effects->FrameNum();
        if (sound->playing()) step.sound = sound->seconds();
        if (recorded) step.recorded = recording.mark();
        steps.push_back(step);
    });

    PaintCounter painted;
    effects->installEventFilter(&painted);
    const double loadBefore = loadAverage();
    const double cpuBefore = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    main_->suiButton1->click();
    const bool ended =
        testing_support::waitUntil([&] { return main_->suiButton1->isEnabled(); }, (seconds + 30) * 1000);
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpuSeconds = processorSeconds() - cpuBefore;
    const double loadAfter = loadAverage();
    effects->removeEventFilter(&painted);
    if (!ended) std::fprintf(stderr, "the preview did not end in time\n");

    // The player's own estimate: the sound track's clock against the frame's
    // time, at every step while the sound played.
    double estimateLargest = 0, estimateSum = 0;
    int estimates = 0;
    for (const Step& step : steps) {
        if (step.sound < 0) continue;
        const double distance = step.sound - step.count * 0.04;
        estimateLargest = std::max(estimateLargest, std::abs(distance));
        estimateSum += std::abs(distance);
        ++estimates;
    }
    const album::PreviewPlayback::FollowFigures follow = main_->previewPlayback().followFigures();
    int late = 0;
    int skipped = 0;
    double longestHoldMs = 0;
    const int total = effects->TotalFrames();
    for (size_t i = 1; i < steps.size(); ++i) {
        const double heldMs = (steps[i].ns - steps[i - 1].ns) / 1e6;
        longestHoldMs = std::max(longestHoldMs, heldMs);
        if (heldMs > 60) ++late;
        const int jump = (steps[i].frameNum - steps[i - 1].frameNum + total) % std::max(total, 1);
        if (jump > 1) skipped += jump - 1;
    }
    if (recorded) recording.record(300);
    recording.stop();
    const HeardDrift heard = measureHeardDrift(steps, recording.samples(), seconds);
    const Gaps gaps = measureGaps(recording.samples());
    const double lagMs = steps.empty() ? 0 : steps.back().ns / 1e6 - steps.back().count * 40.0;

    std::printf("\n%-44s %12s\n", "preview of 20 photos, 352 x 288", "");
    std::printf("%-44s %12.1f\n", "length (s)", seconds * 1.0);
    std::printf("%-44s %6.1f %5.1f\n", "load average, before / after", loadBefore, loadAfter);
    std::printf("%-44s %12zu\n", "frames counted", steps.size());
    std::printf("%-44s %12d\n", "pictures painted", painted.paints);
    std::printf("%-44s %12d\n", "late frames (held > 60 ms)", late);
    std::printf("%-44s %12.1f\n", "longest hold (ms)", longestHoldMs);
    std::printf("%-44s %12d\n", "skipped frames", skipped);
    std::printf("%-44s %12.1f\n", "picture's lag at the end (ms)", lagMs);
    if (recorded) {
        std::printf("%-44s %12d\n", "beeps heard (one a second)", heard.beeps);
        std::printf("%-44s %12.1f\n", "heard drift, largest (ms, + sound late)", heard.largest * 1000);
        std::printf("%-44s %12.1f\n", "heard drift, mean of sizes (ms)", heard.meanSize * 1000);
        std::printf("%-44s %12.1f\n", "heard drift, mean (ms)", heard.mean * 1000);
        std::printf("%-44s %12.1f\n", "music heard, first to last sound (s)", gaps.heardSeconds);
        std::printf("%-44s %12d\n", "gaps heard (silences over 10 ms)", gaps.count);
        std::printf("%-44s %12d\n", "gaps over 50 ms", gaps.over50);
        std::printf("%-44s %12.1f\n", "largest gap (ms)", gaps.largestMs);
        std::printf("%-44s %12.1f\n", "silent in all (ms)", gaps.totalMs);
        if (!gaps.where.isEmpty())
            std::printf("  gaps, from the first sound: %s\n", qPrintable(gaps.where.join(QStringLiteral(", "))));
    } else {
        std::printf("%-44s %12s\n", "heard drift", "unrecorded");
    }
    std::printf("%-44s %12.1f\n", "player's estimate, largest (ms)", estimateLargest * 1000);
    std::printf("%-44s %12.1f\n", "player's estimate, mean (ms)", estimates ? estimateSum / estimates * 1000 : 0.0);
    std::printf("%-44s %12d\n", "picture held for the sound", follow.holds);
    std::printf("%-44s %6d %5d\n", "picture stepped on to the sound / frames", follow.catchUps, follow.framesStepped);
    std::printf("%-44s %12d\n", "song changes", sound->songChanges());
    std::printf("%-44s %12d\n", "pauses of the sound's players", soundPauses);
    std::printf("%-44s %12.2f\n", "processor time (s)", cpuSeconds);
    std::printf("%-44s %12.2f\n", "wall time (s)", wallSeconds);
    std::printf("%-44s %12.1f\n", "processor / wall (% of one core)", 100 * cpuSeconds / wallSeconds);
    TearDown();
    return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int seconds = 60;
    bool recorded = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--unrecorded") == 0) recorded = false;
        else seconds = std::max(5, std::atoi(argv[i]));
    }
    // The sound server must be chosen before the process first opens a
    // sound device.
    testing_support::PrivateSoundServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "no sound server: %s\n", qPrintable(server.error()));
        return 1;
    }
    server.useForThisProcess();
    QApplication app(argc, argv);
    PreviewBench bench;
    return bench.run(server, seconds, recorded);
}
