// Preview speed: a 60-second preview of 20 photos in the shipped trial
// template (352 x 288), its song heard on a private sound server (a PulseAudio
// daemon of its own with a null sink, as the sound tests use). The real main
// window plays it on the offscreen platform; every frame step is timed.
//
// Prints: frames shown, late frames (held on screen for more than one and a
// half frame periods), skipped frames (numbers the preview never showed), the
// picture's total lag behind the 25 frames a second, the drift between the
// sound heard and the picture's frame time (largest and mean, at each step),
// how often the sound waited for the picture or was moved to it, and the
// processor time of this process over the wall time.
//
// Usage: bench_preview [seconds] [--unrecorded]   (default 60 seconds)
//
// The recording asks the server for 10 ms blocks, so the null sink runs with
// short buffers while it is recorded. --unrecorded leaves the sink at its own
// long buffers, as a server with no other client has them: the player then
// gets coarse, late position reports; the heard drift cannot be measured but
// the player's estimate and its corrections can.

#include "albumwindowfixture.h"
#include "music/synclength.h"
#include "preview/previewarea.h"
#include "preview/previewsound.h"
#include "media/mediaplayer.h"
#include "movies.h"
#include "soundserver.h"
#include "swf/flashcontrol.h"
#include "templatepack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Step {
    qint64 ns = 0;    // since the first step
    qint64 recorded = 0;  // samples of the monitor recording taken in by then
    int count = 0;    // the preview's frame count
    int frameNum = 0; // the effects movie's frame
};

struct HeardDrift {
    int beeps = 0;
    double largest = 0;   // signed, the largest in size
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
    std::printf("packing the trial template and making 20 photos and a %d-second song ...\n", seconds);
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
    const QString song = sources_.filePath("song.wav");
    constexpr double kBeepHz = 1000;
    testing_support::writeBeepWav(song, kBeepHz, seconds, 0.08, 0.5);
    chooser_.answers << QStringList{song};
    main_->suiButton10->click();
    if (state().music.size() != 1 || state().photos.size() != 20) {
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
        if (recorded) step.recorded = recording.mark();
        steps.push_back(step);
    });

    const double cpuBefore = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    main_->suiButton1->click();
    const bool ended = testing_support::waitUntil([&] { return main_->suiButton1->isEnabled(); },
                                                  (seconds + 30) * 1000);
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpuSeconds = processorSeconds() - cpuBefore;
    if (!ended) std::fprintf(stderr, "the preview did not end in time\n");

    const PreviewSoundTrack::DriftFigures& drift = sound->figures();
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
    const double lagMs = steps.empty() ? 0 : steps.back().ns / 1e6 - steps.back().count * 40.0;

    std::printf("\n%-44s %12s\n", "preview of 20 photos, 352 x 288", "");
    std::printf("%-44s %12.1f\n", "length (s)", seconds * 1.0);
    std::printf("%-44s %12zu\n", "frames shown", steps.size());
    std::printf("%-44s %12d\n", "late frames (held > 60 ms)", late);
    std::printf("%-44s %12.1f\n", "longest hold (ms)", longestHoldMs);
    std::printf("%-44s %12d\n", "skipped frames", skipped);
    std::printf("%-44s %12.1f\n", "picture's lag at the end (ms)", lagMs);
    if (recorded) {
        std::printf("%-44s %12d\n", "beeps heard (one a second)", heard.beeps);
        std::printf("%-44s %12.1f\n", "heard drift, largest (ms, + sound late)", heard.largest * 1000);
        std::printf("%-44s %12.1f\n", "heard drift, mean of sizes (ms)", heard.meanSize * 1000);
        std::printf("%-44s %12.1f\n", "heard drift, mean (ms)", heard.mean * 1000);
    } else {
        std::printf("%-44s %12s\n", "heard drift", "unrecorded");
    }
    std::printf("%-44s %12.1f\n", "player's estimate, largest (ms)", drift.largest * 1000);
    std::printf("%-44s %12.1f\n", "player's estimate, mean (ms)", drift.mean() * 1000);
    std::printf("%-44s %12d\n", "sound waits for the picture", drift.waits);
    std::printf("%-44s %12d\n", "sound moves to the picture", drift.moves);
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
        if (std::strcmp(argv[i], "--unrecorded") == 0)
            recorded = false;
        else
            seconds = std::max(5, std::atoi(argv[i]));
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
