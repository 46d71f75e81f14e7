#pragma once
// One production from its two preparation steps to the finished file: the
// frame compositor and the conversion run joined, the output written under
// its unfinished name and given the chosen name at the end. The production
// window drives it from its timers and buttons, the command line straight
// through; both see the same steps and the same outcome.

#include "production/compositor.h"
#include "production/conversionrun.h"
#include "production/launch.h"

#include <QString>

#include <functional>
#include <memory>

namespace album::production {

// The user's words for a failed conversion, naming the output file.
QString ConversionFailureMessage(int32_t code, const QString& libraryText, const QString& outputPath);

// What the finished dialog says after a production: its caption, its text,
// and the folder it offers to open (empty when no file was made).
struct FinishedReport {
    QString caption;
    QString text;
    QString folder;
    bool operator==(const FinishedReport&) const = default;
};

class Production {
public:
    enum class Ending {
        None,       // not over yet
        Completed,  // the album's length was reached, or the list's end
        Stopped,    // stopped by the user: a shorter, finished file
        Failed,     // no file under the chosen name; message() says why
    };

    struct Hooks {
        std::function<void()> pump;
        // A lyric file that could not be read (the message names it): that
        // song shows no line and the production goes on.
        std::function<void(const QString& message)> lyricProblem;
        std::function<void(int32_t image)> showFrame;
        // After every frame's progress line: captures so far and the
        // library's estimate of the time left ("HH:MM:SS").
        std::function<void(long long captured, const QString& timeLeft)> progress;
        // The window should close (the end of the album, or the stop command).
        std::function<void()> closeWindow;
        // The log's lines as they are added.
        std::function<void(const QString&)> logLine;
        std::function<void(bool enabled)> setPanelControlsEnabled;
    };

    // `plan` comes from PrepareLaunch; the production owns its reservation.
    Production(AlbumState& state, ConversionLibrary& library, LaunchPlan plan, QString pictureClarity, Hooks hooks);
    ~Production();

    // First step (the window's Timer2): the compositor's preparation, with
    // the production's movies when the caller has loaded them already
    // (LoadProductionMovies). A failure ends the production (Failed) before
    // anything is written.
    pm::Status PrepareProduction(ProductionMovies movies = {});
    // Second step (Timer3): fills the lists and runs the conversion; returns
    // when it is over, with ending() set.
    void FillSourceListsAndConvert();
    // The stop command ("停止制作", the window's close, Ctrl-C): aborts the
    // conversion and deletes the capture file. A stop before the conversion
    // began ends the production with no file.
    void Stop();
    // As Stop, but no file is kept under the chosen name (the program is
    // being terminated).
    void Cancel();

    Ending ending() const { return ending_; }
    // For Failed: what went wrong, in plain words, naming the file.
    const QString& message() const { return message_; }
    const QString& outputPath() const { return plan_.outputPath; }
    long long progressMaximum() const { return plan_.progressMaximum; }
    bool stopRequested() const { return stopRequested_; }
    // What the finished dialog tells the user about this production.
    FinishedReport Report() const;

    FrameCompositor& compositor() { return compositor_; }
    ConversionRun& conversion() { return conversion_; }
    const QStringList& videoInputs() const { return videoInputs_; }
    const QStringList& audioInputs() const { return audioInputs_; }

private:
    void fail(const QString& message);
    void finish();
    void pressStop(bool byUser);
    void pumpEvents();
    void tellLyricProblem(const QString& message);
    // The library has made an output frame: the compositor composes the next
    // picture and the production acts on how it ended.
    void composeFrame(int32_t image, int32_t frame);

    AlbumState& state_;
    LaunchPlan plan_;
    Hooks hooks_;
    FrameCompositor compositor_;
    ConversionRun conversion_;
    QStringList videoInputs_;
    QStringList audioInputs_;
    Ending ending_ = Ending::None;
    QString message_;
    // A finished video that could not get its chosen name stays here.
    QString keptPath_;
    bool stopRequested_ = false;
    bool userStopped_ = false;
    bool cancelled_ = false;
    bool converting_ = false;
};

}  // namespace album::production
