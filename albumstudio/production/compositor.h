#pragma once
// The frame compositor: decides the picture of every output frame.
//
// The effects movie (and an outro movie) are stepped one frame at a time in
// headless SWF players, painted into a bitmap at the capture size and written
// to the capture file "zhzp/lswj.bmp". The conversion library's video list
// names that file once per output frame and reads it afresh for each entry;
// ComposeFrame, run for every output frame the library makes, rewrites it
// with the picture of the next one. Frames are 0.04 s throughout; the
// effects movie runs at the album's pace (EffectsTimingOf), so its frames
// here are album frames.
//
// Phases: intro (nothing captured, the library decodes the intro movie),
// effects (photo batches, lyric steps, captures, restarts), outro, end. The
// production ends when the album's length is reached: without an outro the
// compositor reports the album complete (the production stops the
// conversion, keeping a finished file), with one it reports the outro
// captured and the library runs to the end of its list. Without an outro the
// captures of the album's last two seconds fade to black, and each frame then
// says how far the last frame is, for the sound to fade out with them.

#include "pm/result.h"
#include "shell/albumstate.h"
#include "swf/pace.h"
#include "swf/player.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace album::production {

// The picture clarity values (album state) and the frame each gives: the
// 11:9 sizes of the TV pictures, or the 16:9 frames of 720 and 1080 lines.
using album::ClarityHd1080;
using album::ClarityHd720;
using album::ClarityHigh;
using album::ClarityHighest;
using album::ClarityStandard;
std::optional<QSize> ClaritySize(const QString& clarity);

// The album's frame: the clarity's, widened to 16:9 on its lines for a DVD
// displayed 16:9. Nullopt for an unknown clarity.
std::optional<QSize> OutputFrameSize(const QString& clarity, const QString& outputFormat, const QString& discAspect);

// The size a movie of stage `stage` is captured at for frame `frame`: the
// frame itself when the shapes are within a tenth of each other (a stage of
// the frame's shape fills it, as the conversion library fills a frame with a
// picture that close to its shape), else the stage fitted into the frame
// keeping its shape, in even pixels; the library centres it between black
// bands. An empty stage takes the frame.
QSize CaptureSizeFor(const QSize& stage, const QSize& frame);

// The size the effects movie is captured at before any clarity applies, and
// the size of every outro capture.
inline constexpr QSize kDefaultCaptureSize{352, 288};

// Production state values.
inline const QString StateStarted = QStringLiteral("kaishi");

// The effects and outro movies of one production, loaded from the album's
// work folder (the other copy of each than last time).
struct ProductionMovies {
    std::unique_ptr<swf::Player> effects;
    std::unique_ptr<swf::Player> outro;  // loaded only when the album has an outro
    int effectsFrames() const;           // Te
    int outroFrames() const;             // To; 0 without an outro
};

// Loads the production's movies. Fails, naming the file, when a movie cannot
// be loaded or the effects movie has fewer than two frames (the restart
// arithmetic divides by Te - 1: a movie of one frame has no pass to repeat).
pm::Result<ProductionMovies> LoadProductionMovies(AlbumState& state);

// What preparing the production came to besides success.
struct PreparedProduction {
    // The first song's lyric file could not be read (the message names it):
    // that song shows no line and the production goes on.
    QString lyricProblem;
};

// How one output frame ended, for the production to act on.
enum class FrameEnd {
    Running,        // the album goes on
    Halted,         // nothing was composed: the production has been stopped
    CaptureFailed,  // the capture could not be written (failure() says why): stop
    AlbumComplete,  // the album's length is reached without an outro: stop,
                    // keeping the finished file
    OutroCaptured,  // the outro has been captured: the conversion runs on to
                    // the end of its list and the window closes
};

// The outcome of composing one output frame.
struct ComposedFrame {
    FrameEnd end = FrameEnd::Running;
    // A lyric file that could not be read at this frame (the message names
    // it): that song shows no line and the production goes on.
    QString lyricProblem;
    // Without an outro, within the album's fading end: how many frames the
    // album's last frame comes after the picture composed now (0: it is the
    // last). The sound fades out to that frame's end.
    std::optional<long long> framesBeforeLast;
};

// Each step returns what happened and the production decides what follows;
// the compositor never calls back into its owner. `pumpEvents` processes
// pending events while lists are filled and pictures captured (the window's
// event loop; empty for none).
class FrameCompositor {
public:
    // `state` is the album; `pictureClarity` sizes the effects captures.
    FrameCompositor(AlbumState& state, QString pictureClarity, std::function<void()> pumpEvents = {});
    ~FrameCompositor();

    // First production step: resets the production state, takes the
    // production's movies (loading them with LoadProductionMovies when
    // `movies` holds none), sets the lyric variables and the first song's
    // lyrics, and moves the production's photo cursor past the batch already
    // dealt. Fails, writing nothing, when a movie cannot be loaded.
    pm::Result<PreparedProduction> PrepareProduction(ProductionMovies movies = {});

    // Second step: captures frame 0 of the effects movie and fills the two
    // input lists. Fails when the capture cannot be written.
    pm::Status FillSourceLists(QStringList& videoInputs, QStringList& audioInputs);

    // Composes the picture of the library's next output frame: the lyric
    // step, the photo batches, the capture, and the end tests.
    ComposedFrame ComposeFrame();
    // A progress report for output frame `frame` (status 3): the frame that
    // ends the intro starts composing.
    void OnFrameProgress(int32_t frame);
    // The effects movie's Flash commands: "tupian=1" to "tupian=15".
    void OnFsCommand(const QString& command);

    // Paints `player` at `size` and writes the capture file. A file that
    // cannot be written is an error naming it.
    pm::Status CaptureFrame(swf::Player& player, const QSize& size);
    // After the stop command: nothing more is composed or captured, so the
    // capture file the stop deleted stays deleted.
    void Halt() { halted_ = true; }

    // Saves the last main-part picture as the outro picture and loads the
    // outro movie afresh.
    void BeginOutro();

    // State, for the windows and tests.
    const QString& productionState() const { return productionState_; }
    const QString& outroState() const { return outroState_; }
    int flashFrame() const { return flashFrame_; }
    int holdCount() const { return holdCount_; }
    int productionPhotoCursor() const { return productionPhotoCursor_; }
    long long captureCount() const { return captureCount_; }
    int effectsFrames() const;  // Te: a pass at the album's pace, in album frames
    int outroFrames() const;    // To
    QSize effectsCaptureSize() const { return effectsSize_; }
    // The output's frame (for the formats that take the album's size).
    QSize outputFrameSize() const { return frameSize_; }
    QString captureFile() const;
    swf::Player& effects() { return *effects_; }
    swf::Player& outro() { return *outro_; }
    // Set when a capture could not be written: the message for the user.
    const QString& failure() const { return failure_; }

private:
    int frameNum(const swf::Player& player) const;
    void setFrameNum(swf::Player& player, int frame);
    void handleQueuedCommands();
    void pump();
    bool lyricsInUse() const;
    // The main part's length is reached: the outro begins, or the album is
    // complete without one.
    FrameEnd mainPartComplete();
    // The captures of the main part (the end tests' target), for a known
    // sync mode.
    std::optional<long long> mainPartCaptures() const;
    // Without an outro: frames from the picture of capture `capture` to the
    // album's last frame, which shows the capture before the target.
    std::optional<long long> framesBeforeLast(long long capture) const;
    // Counts and writes one capture; false (failure() set) when it cannot be written.
    bool capture(swf::Player& player, const QSize& size);

    AlbumState& state_;
    QString pictureClarity_;
    std::function<void()> pumpEvents_;
    std::unique_ptr<swf::Player> effects_;
    std::unique_ptr<swf::PacedPlayer> pacedEffects_;  // effects_ at the album's pace
    std::unique_ptr<swf::Player> outro_;
    QSize effectsSize_ = kDefaultCaptureSize;
    QSize frameSize_ = kDefaultCaptureSize;

    QString productionState_;
    QString outroState_;
    int flashFrame_ = -1;
    int holdCount_ = 6;
    int outroHoldCount_ = 0;
    int productionPhotoCursor_ = 0;
    long long captureCount_ = 0;
    QString failure_;
    QByteArray captureBytes_;  // the capture file's bytes, reused from frame to frame
    QImage framePicture_;      // the picture every capture is drawn into, kept between frames
    double captureGain_ = 1;   // the fade of the album's end on the next capture
    QStringList queuedCommands_;
    bool handlingCommands_ = false;
    bool halted_ = false;
};

}  // namespace album::production
