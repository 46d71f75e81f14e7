#pragma once
// The frame compositor: decides the picture of every output frame.
//
// The effects movie (and an outro movie) are stepped one frame at a time in
// headless SWF players, painted into a bitmap at the capture size and written
// to the capture file "zhzp/lswj.bmp". The conversion library's video list
// names that file once per output frame and reads it afresh for each entry;
// OnVideoFrame, called by the library for every output frame, rewrites it
// with the picture of the next one. Frames are 0.04 s throughout.
//
// Phases: intro (nothing captured, the library decodes the intro movie),
// effects (photo batches, lyric steps, captures, restarts), outro, end. The
// production ends when the album's length is reached: without an outro the
// compositor presses stop (the conversion is aborted, keeping a finished
// file), with one it asks to close once the outro has been captured and the
// library runs to the end of its list.

#include "pm/result.h"
#include "shell/albumstate.h"
#include "swf/player.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace album::production {

// The picture clarity values and the effects capture size each gives.
inline const QString ClarityStandard = QStringLiteral("qing_xi");          // 352 x 288
inline const QString ClarityHigh = QStringLiteral("gao_qing_xi");          // 704 x 576
inline const QString ClarityHighest = QStringLiteral("chao_gao_qing_xi");  // 1408 x 1152
std::optional<QSize> ClaritySize(const QString& clarity);
// The size the effects movie is captured at before any clarity applies, and
// the size of every outro capture.
inline constexpr QSize kDefaultCaptureSize{352, 288};

// Production state values.
inline const QString StateStarted = QStringLiteral("kaishi");

class FrameCompositor {
public:
    struct Hooks {
        // Processes pending events (the window's event loop).
        std::function<void()> pump;
        // Before the first frame: the lyric timeline of the first song is
        // loaded (run only when the album has songs and lyrics).
        std::function<void()> prepareLyrics;
        // One step of the lyric clock for every composed effects frame (run
        // only when the album has songs and lyrics); it sets "LRC_geci" on
        // the effects movie.
        std::function<void(swf::Player& effects)> lyricStep;
        // Draws the output frame lent by the library (the window's preview).
        std::function<void(int32_t image)> showFrame;
        // The album is complete without an outro, or a capture failed: the
        // stop command (conversion aborted, capture file deleted, window
        // closed).
        std::function<void()> pressStop;
        // The outro has been captured: the window closes; the conversion
        // runs on to the end of its list.
        std::function<void()> closeWindow;
    };

    // `state` is the album; `pictureClarity` sizes the effects captures.
    FrameCompositor(AlbumState& state, QString pictureClarity, Hooks hooks);
    ~FrameCompositor();

    // First production step: resets the production state, loads the effects
    // movie (the other copy than last time) and the outro movie, sets the
    // lyric variables and moves the production's photo cursor past the batch
    // already dealt. Fails, writing nothing, when a movie cannot be loaded
    // or the effects movie has fewer than two frames.
    pm::Status PrepareProduction();

    // Second step: captures frame 0 of the effects movie and fills the two
    // input lists. Fails when the capture cannot be written.
    pm::Status FillSourceLists(QStringList& videoInputs, QStringList& audioInputs);

    // The library's per-frame callback body.
    void OnVideoFrame(int32_t image);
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
    int effectsFrames() const;  // Te
    int outroFrames() const;    // To
    QSize effectsCaptureSize() const { return effectsSize_; }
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
    void mainPartComplete();

    AlbumState& state_;
    QString pictureClarity_;
    Hooks hooks_;
    std::unique_ptr<swf::Player> effects_;
    std::unique_ptr<swf::Player> outro_;
    QSize effectsSize_ = kDefaultCaptureSize;

    QString productionState_;
    QString outroState_;
    int flashFrame_ = -1;
    int holdCount_ = 6;
    int outroHoldCount_ = 0;
    int productionPhotoCursor_ = 0;
    long long captureCount_ = 0;
    QString failure_;
    QByteArray captureBytes_;  // the capture file's bytes, reused from frame to frame
    QStringList queuedCommands_;
    bool handlingCommands_ = false;
    bool halted_ = false;
};

}  // namespace album::production
