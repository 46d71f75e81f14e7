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
// Usage: bench_preview [seconds]   (default 60)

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
#include <vector>

namespace {

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Step {
    qint64 ns = 0;    // since the first step
    int count = 0;    // the preview's frame count
    int frameNum = 0; // the effects movie's frame
};

// The window fixture of the tests, driven by hand.
class PreviewBench : public albumtest::AlbumWindowTest {
public:
    void TestBody() override {}
    int run(const testing_support::PrivateSoundServer& server, int seconds);
};

int PreviewBench::run(const testing_support::PrivateSoundServer& server, int seconds) {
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
    testing_support::writeToneWav(song, 440, seconds, 0.3);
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
    const double lagMs = steps.empty() ? 0 : steps.back().ns / 1e6 - steps.back().count * 40.0;

    std::printf("\n%-44s %12s\n", "preview of 20 photos, 352 x 288", "");
    std::printf("%-44s %12.1f\n", "length (s)", seconds * 1.0);
    std::printf("%-44s %12zu\n", "frames shown", steps.size());
    std::printf("%-44s %12d\n", "late frames (held > 60 ms)", late);
    std::printf("%-44s %12.1f\n", "longest hold (ms)", longestHoldMs);
    std::printf("%-44s %12d\n", "skipped frames", skipped);
    std::printf("%-44s %12.1f\n", "picture's lag at the end (ms)", lagMs);
    std::printf("%-44s %12.1f\n", "largest drift, sound vs picture (ms)", drift.largest * 1000);
    std::printf("%-44s %12.1f\n", "mean drift (ms)", drift.mean() * 1000);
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
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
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
    return bench.run(server, seconds);
}
