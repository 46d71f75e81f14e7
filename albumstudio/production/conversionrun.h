#pragma once
// One conversion with the conversion library: the input lists are handed
// over, the output settings made, MclConvert runs (blocking, calling back for
// sources, frames, progress and errors) and the library objects are freed.
// The run writes a log of what happened; the production window shows it and
// the command line keeps it for its error report.

#include "production/conversionlibrary.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace album::production {

// The conversion log: at most kMaxLines lines; adding one to a full log drops
// the oldest first.
class ConversionLog {
public:
    static constexpr int kMaxLines = 32000;

    void AppendLogLine(const QString& line);
    void ClearLog();
    const QStringList& lines() const { return lines_; }

    // Called after every added line (the window shows it and pumps events).
    std::function<void(const QString&)> lineAdded;

private:
    QStringList lines_;
};

// The library's format preset for an output format ("VCD", "SVCD", "DVD",
// "MP4") and TV standard ("PAL", "NTSC"); a DVD of the wide display shape
// ("16:9") has a preset of its own. None for "AVI", for any other format and
// for any other standard: the converter then keeps its own settings (MPEG-4
// Part 2 in AVI).
struct FormatPreset {
    int32_t preset = 0;
    int32_t tv = 0;
    bool operator==(const FormatPreset&) const = default;
};
std::optional<FormatPreset> PresetFor(const QString& outputFormat, const QString& tvStandard,
                                      const QString& discAspect = {});

struct ConversionInputs {
    QStringList videoInputs;  // one entry per output frame, or a movie
    QStringList audioInputs;  // played one after the other
    QString videoOut;
    QString audioOut;          // the same file as videoOut puts the sound into it
    bool keepDuration = true;  // every picture lasts 0.04 s whatever the output rate
    QString outputFormat;      // "AVI", "VCD", "SVCD", "DVD" or "MP4"
    QString tvStandard;        // "PAL" or "NTSC"
    QString discAspect;        // of a DVD: "4:3" (also when empty) or "16:9"
    // The output's picture size where the format sets none (AVI, MPEG-4);
    // empty: the first input's size.
    QSize frameSize;
};

// What came of the last RunConversion.
struct ConversionOutcome {
    bool converted = false;   // MclConvert was called (the lists held something)
    int32_t result = MCL_OK;  // what MclConvert returned: MCL_OK, MCL_ABORTED or a failure (< 0)
    int32_t errorCode = 0;    // MclGetError after the conversion
    QString errorText;        // MclGetErrorStr after the conversion
    QStringList inputErrors;  // texts of the error callbacks (inputs that were left out)

    bool failed() const { return converted && result < 0; }
};

class ConversionRun {
public:
    struct Hooks {
        // Processes pending events; run after every list entry and log line.
        std::function<void()> pump;
        // The library has made output frame `frame`; `image` is lent for the
        // call (the production composes the next picture).
        std::function<void(int32_t image, int32_t frame)> videoFrame;
        // A frame is being made (status 3), after its log line.
        std::function<void(int32_t frame, int32_t sample)> frameProgress;
        // The window's panel controls: disabled while converting.
        std::function<void(bool enabled)> setPanelControlsEnabled;
    };

    ConversionRun(ConversionLibrary& library, Hooks hooks);
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // The whole conversion; returns when it is over. One run at a time on a
    // thread: the library's callbacks reach the run through a per-thread
    // pointer.
    void RunConversion(const ConversionInputs& inputs);
    // Asks a running conversion to stop; does nothing when no converter
    // exists (before the run or after it has freed its converter).
    void AbortConversion();
    // While converting: the sound fades out over `lengthSeconds` to silence
    // at `endSeconds` from the output's start, where the album ends.
    void FadeOutSound(double endSeconds, double lengthSeconds);

    bool hasConverter() const { return converter_ != 0; }
    ConversionLog& log() { return log_; }
    const ConversionLog& log() const { return log_; }
    const ConversionOutcome& outcome() const { return outcome_; }
    int32_t sourceFrameTotal() const { return sourceFrameTotal_; }
    int32_t sourceSampleTotal() const { return sourceSampleTotal_; }
    // The "Time Left" text of the last frame's progress line.
    const QString& timeLeft() const { return timeLeft_; }

    // The library's callbacks.
    static void OnVideoSource(int32_t source, int32_t index);
    static void OnVideoFrame(int32_t converter, int32_t image, int32_t frame);
    static void OnAudioSource(int32_t source, int32_t index);
    static void OnAudioFrame(int32_t converter, int32_t sample, int32_t count);
    static void OnProgress(int32_t converter, int32_t status, int32_t frame, int32_t sample);
    static void OnError(int32_t converter, int32_t code, int32_t* answer);

private:
    void answerSource(int32_t list, int32_t source, int32_t index);
    void pump();

    ConversionLibrary& library_;
    Hooks hooks_;
    ConversionLog log_;
    ConversionOutcome outcome_;
    int32_t converter_ = 0;
    int32_t videoSourceList_ = 0;
    int32_t audioSourceList_ = 0;
    int32_t sourceFrameTotal_ = 0;
    int32_t sourceSampleTotal_ = 0;
    QString timeLeft_;
};

}  // namespace album::production
