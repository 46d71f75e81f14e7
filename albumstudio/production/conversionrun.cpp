/*
 * Carries out one conversion through a ConversionLibrary and records it in a capped log and an
 * outcome. RunConversion creates the converter and two source lists, registers the static On*
 * callbacks, fills the lists, applies the output settings, calls the blocking Convert and frees
 * everything. The library's callbacks carry no user data, so each one finds its run through the
 * thread_local activeRun, which an ActiveRunScope sets for the whole of RunConversion.
 * AbortConversion and FadeOutSound act only while converter_ is nonzero.
 */
#include "production/conversionrun.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace album::production {
namespace {

// The run whose MclConvert is on this thread's stack.
thread_local ConversionRun* activeRun = nullptr;

// Puts `run` in place as the active run for the scope and restores the one
// before (none, in practice) afterwards.
class ActiveRunScope {
public:
    // The destructor restores the saved pointer, so activeRun is reset on every way out of the
    // scope, including an exception.
    explicit ActiveRunScope(ConversionRun* run) : previous_(activeRun) { activeRun = run; }
    ~ActiveRunScope() { activeRun = previous_; }

private:
    ConversionRun* previous_;
};

}  // namespace

void ConversionLog::AppendLogLine(const QString& line) {
    // Dropping the oldest line before appending keeps the list at most kMaxLines long. lineAdded
    // runs after the line is stored, so a handler reading lines() already sees it.
    if (lines_.size() >= kMaxLines) lines_.removeFirst();
    lines_.append(line);
    if (lineAdded) lineAdded(line);
}

void ConversionLog::ClearLog() { lines_.clear(); }

// The format is matched first, then the TV standard, both case-sensitively; discAspect matters
// only for "DVD". Example: ("DVD", "NTSC", "16:9") gives {MCL_PRESET_DVD_WIDE, MCL_TV_NTSC}, while
// ("dvd", "PAL") gives none.
std::optional<FormatPreset> PresetFor(const QString& outputFormat, const QString& tvStandard,
                                      const QString& discAspect) {
    int32_t preset;
    if (outputFormat == QLatin1String("VCD")) preset = MCL_PRESET_VCD;
    else if (outputFormat == QLatin1String("SVCD")) preset = MCL_PRESET_SVCD;
    else if (outputFormat == QLatin1String("DVD"))
        preset = discAspect == QLatin1String("16:9") ? MCL_PRESET_DVD_WIDE : MCL_PRESET_DVD;
    else if (outputFormat == QLatin1String("MP4")) preset = MCL_PRESET_MP4;
    else return std::nullopt;
    if (tvStandard == QLatin1String("PAL")) return FormatPreset{preset, MCL_TV_PAL};
    if (tvStandard == QLatin1String("NTSC")) return FormatPreset{preset, MCL_TV_NTSC};
    return std::nullopt;
}

ConversionRun::ConversionRun(ConversionLibrary& library, Hooks hooks) : library_(library), hooks_(std::move(hooks)) {}

ConversionRun::~ConversionRun() = default;

void ConversionRun::pump() {
    if (hooks_.pump) hooks_.pump();
}

void ConversionRun::RunConversion(const ConversionInputs& inputs) {
    // The panel comes back on every way out, also when a step throws.
    struct PanelGuard {
        ConversionRun& run;
        ~PanelGuard() {
            if (run.hooks_.setPanelControlsEnabled) run.hooks_.setPanelControlsEnabled(true);
        }
    } panelGuard{*this};
    // The panel is disabled only after PanelGuard exists, so an exception from here on still
    // re-enables it.
    if (hooks_.setPanelControlsEnabled) hooks_.setPanelControlsEnabled(false);
    log_.ClearLog();
    // Log, outcome and remaining-time text are reset, so after the call they describe this run
    // alone.
    outcome_ = ConversionOutcome{};
    timeLeft_.clear();

    const int32_t keep = inputs.keepDuration ? -1 : 0;
    // Set before Create, so a callback fired by any library call in this method reaches this run,
    // not only one fired by Convert. It is restored when the method returns, before PanelGuard
    // re-enables the panel.
    ActiveRunScope scope(this);
    // From here to the end of the method converter_ is nonzero, which is what AbortConversion,
    // FadeOutSound and hasConverter test.
    converter_ = library_.Create();
    library_.AssignVideoSource(converter_, &ConversionRun::OnVideoSource);
    library_.AssignVideoFunc(converter_, &ConversionRun::OnVideoFrame);
    library_.AssignAudioSource(converter_, &ConversionRun::OnAudioSource);
    library_.AssignAudioFunc(converter_, &ConversionRun::OnAudioFrame);
    library_.AssignProgress(converter_, &ConversionRun::OnProgress);
    library_.AssignError(converter_, &ConversionRun::OnError);
    videoSourceList_ = library_.ListCreate();
    audioSourceList_ = library_.ListCreate();

    for (const QString& line : inputs.videoInputs) {
        library_.ListAdd(videoSourceList_, line, MCL_KIND_VIDEO);
        pump();
    }
    for (const QString& line : inputs.audioInputs) {
        library_.ListAdd(audioSourceList_, line, MCL_KIND_AUDIO);
        pump();
    }
    // These totals decide below whether Convert runs and are passed to GetRemainingTime on each
    // frame status.
    sourceFrameTotal_ = library_.ListGetFrameCount(videoSourceList_);
    sourceSampleTotal_ = library_.ListGetSampleCount(audioSourceList_);
    log_.AppendLogLine(QStringLiteral("Total frames:  %1").arg(sourceFrameTotal_));
    pump();
    log_.AppendLogLine(QStringLiteral("Total samples: %1").arg(sourceSampleTotal_));
    pump();

    if (const auto preset = PresetFor(inputs.outputFormat, inputs.tvStandard, inputs.discAspect))
        library_.SetFormatPreset(converter_, preset->preset, preset->tv);
    library_.VideoSetKeepDuration(converter_, keep);
    // Formats without a size of their own take the pictures' size, whatever
    // the size of an intro or outro movie among them.
    if (!inputs.frameSize.isEmpty())
        library_.VideoSetFrameSize(converter_, inputs.frameSize.width(), inputs.frameSize.height());
    library_.VideoSetFileName(converter_, inputs.videoOut);
    library_.AudioSetFileName(converter_, inputs.audioOut);

    // A run with only pictures or only sound still converts. With both totals zero, Convert is
    // never called, outcome_.converted stays false and failed() is false.
    if (sourceFrameTotal_ > 0 || sourceSampleTotal_ > 0) {
        log_.AppendLogLine(QStringLiteral("Starting conversion..."));
        pump();
        outcome_.converted = true;
        outcome_.result = library_.Convert(converter_);
        // GetError is read whatever Convert returned; the error text is fetched and logged only
        // for a nonzero code.
        outcome_.errorCode = library_.GetError();
        if (outcome_.errorCode != 0) {
            outcome_.errorText = library_.GetErrorStr();
            log_.AppendLogLine(outcome_.errorText);
            pump();
        }
        log_.AppendLogLine(QStringLiteral("Conversion ended."));
        pump();
    } else {
        log_.AppendLogLine(QStringLiteral("Nothing to convert."));
        pump();
    }

    // Freed on both branches. The handles are zeroed so that later AbortConversion or FadeOutSound
    // calls do nothing.
    library_.ListFree(videoSourceList_);
    library_.ListFree(audioSourceList_);
    library_.Free(converter_);
    videoSourceList_ = 0;
    audioSourceList_ = 0;
    converter_ = 0;
}

void ConversionRun::AbortConversion() {
    if (converter_ != 0) library_.Abort(converter_);
}

void ConversionRun::FadeOutSound(double endSeconds, double lengthSeconds) {
    if (converter_ == 0) return;
    // Albums past the library's counting range (13 hours) do not fade.
    auto samples = [](double seconds) {
        // Seconds are rounded to whole samples and clamped to 0..INT32_MAX. A negative time
        // becomes 0, so this method never passes a negative end.
        return static_cast<int32_t>(
            std::clamp<long long>(std::llround(seconds * MCL_SAMPLE_RATE), 0, std::numeric_limits<int32_t>::max()));
    };
    library_.AudioSetFadeOut(converter_, samples(endSeconds), samples(lengthSeconds));
}

void ConversionRun::answerSource(int32_t list, int32_t source, int32_t index) {
    // A null name, which ListGetName gives past the end of the list, tells the source it is
    // finished; any other name becomes its next file.
    const QString name = library_.ListGetName(list, index);
    if (!name.isNull()) library_.SourceSetFile(source, name);
    else library_.SourceFinished(source);
}

void ConversionRun::OnVideoSource(int32_t source, int32_t index) {
    if (activeRun) activeRun->answerSource(activeRun->videoSourceList_, source, index);
}

void ConversionRun::OnAudioSource(int32_t source, int32_t index) {
    if (activeRun) activeRun->answerSource(activeRun->audioSourceList_, source, index);
}

// The converter argument is ignored. Without an active run or a videoFrame hook the frame goes
// unused.
void ConversionRun::OnVideoFrame(int32_t, int32_t image, int32_t frame) {
    if (activeRun && activeRun->hooks_.videoFrame) activeRun->hooks_.videoFrame(image, frame);
}

void ConversionRun::OnAudioFrame(int32_t, int32_t, int32_t) {}

// Every status, known or not, adds one log line and one pump.
void ConversionRun::OnProgress(int32_t converter, int32_t status, int32_t frame, int32_t sample) {
    ConversionRun* run = activeRun;
    if (!run) return;
    ConversionLibrary& library = run->library_;
    switch (status) {
    case MCL_STATUS_DONE:
        run->log_.AppendLogLine(QStringLiteral("Processing time: ") +
                                library.MakeTimeStr(library.GetElapsedTime(converter)));
        break;
    case MCL_STATUS_PREPARING:
        run->log_.AppendLogLine(QStringLiteral("Preparing conversion..."));
        break;
    case MCL_STATUS_REDUCING_COLORS:
        run->log_.AppendLogLine(QStringLiteral("Reducing colors, done frames: %1").arg(frame));
        break;
    // timeLeft_ is recomputed from the totals taken before Convert. frameProgress runs only after
    // this line is logged and pumped.
    case MCL_STATUS_FRAME:
        run->timeLeft_ =
            library.MakeTimeStr(library.GetRemainingTime(converter, run->sourceFrameTotal_, run->sourceSampleTotal_));
        run->log_.AppendLogLine(
            QStringLiteral("Frame: %1, Sample: %2, Time Left: %3").arg(frame).arg(sample).arg(run->timeLeft_));
        break;
    default:
        run->log_.AppendLogLine(QStringLiteral("Unrecognized status code"));
        break;
    }
    run->pump();
    if (status == MCL_STATUS_FRAME && run->hooks_.frameProgress) run->hooks_.frameProgress(frame, sample);
}

void ConversionRun::OnError(int32_t, int32_t, int32_t* answer) {
    // The skip answer is written before the active run is checked, so the library gets it even
    // with no run to receive the error. The code argument is unused; GetErrorStr's text goes to
    // both inputErrors and the log.
    if (answer) *answer = MCL_ANSWER_SKIP;
    ConversionRun* run = activeRun;
    if (!run) return;
    const QString text = run->library_.GetErrorStr();
    run->outcome_.inputErrors.append(text);
    run->log_.AppendLogLine(text);
    run->pump();
}

}  // namespace album::production
