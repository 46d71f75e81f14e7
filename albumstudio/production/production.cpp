/*
 * Drives one album production through two steps: the compositor's preparation, then filling the
 * source lists and running the conversion, and turns how it ended into a report. During the
 * conversion the library calls composeFrame for each output frame; it asks the FrameCompositor for
 * the next picture, moves the sound's fade-out, and calls pressStop when the album is complete or
 * a capture failed. After RunConversion returns, finish() sets ending_. Stop, Cancel and the frame
 * path all go through pressStop. fail() discards any reservation and records the message that
 * Report() shows.
 */
#include "production/production.h"

#include "introoutro/ending.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace album::production {

// Maps the library's error code to a reason in the user's words, and any code not listed gets the
// generic reason. The library's own text is appended in parentheses only when it is non-empty.
QString ConversionFailureMessage(int32_t code, const QString& libraryText, const QString& outputPath) {
    QString reason;
    switch (code) {
    case MCL_EOUTPUT:
        reason = QStringLiteral("文件写不进去 (磁盘满了, 或者没有写入权限)");
        break;
    case MCL_EOPEN:
        reason = QStringLiteral("有一个输入文件找不到或读不出来");
        break;
    case MCL_EDECODE:
        reason = QStringLiteral("有一个输入文件已损坏, 无法解码");
        break;
    case MCL_ENOMEM:
        reason = QStringLiteral("内存不足");
        break;
    case MCL_EENCODER:
        reason = QStringLiteral("视频编码出错");
        break;
    case MCL_ENOINPUT:
        reason = QStringLiteral("没有可以读取的画面或声音");
        break;
    default:
        reason = QStringLiteral("转换出错");
        break;
    }
    QString message = QStringLiteral("视频文件 %1 没有做成: %2.").arg(outputPath, reason);
    if (!libraryText.isEmpty()) message += QStringLiteral(" (") + libraryText + u')';
    return message;
}

// Completed and Stopped offer the output path's folder. For Failed with keptPath_ set, the
// conversion finished but the commit failed, so the caption says done, the text is the commit
// error, and the kept file's folder is offered. Any other Failed case offers no folder and takes
// its caption from whether the user stopped.
FinishedReport Production::Report() const {
    const auto folderOf = [](const QString& path) { return QFileInfo(path).absolutePath(); };
    const QString shown = QDir::toNativeSeparators(plan_.outputPath);
    switch (ending_) {
    case Ending::Completed:
        return {QStringLiteral("制作完成"), QStringLiteral("制作完成. 视频文件保存为:\n%1").arg(shown),
                folderOf(plan_.outputPath)};
    case Ending::Stopped:
        return {QStringLiteral("制作已停止"), QStringLiteral("制作已停止. 停止前做好的部分已保存为:\n%1").arg(shown),
                folderOf(plan_.outputPath)};
    case Ending::Failed:
        if (!keptPath_.isEmpty()) return {QStringLiteral("制作完成"), message_, folderOf(keptPath_)};
        return {userStopped_ ? QStringLiteral("制作已停止") : QStringLiteral("制作失败"), message_, QString()};
    case Ending::None:
        break;
    }
    // Reached for None: the production never got an ending, so the text names the file as not made
    // and no folder is offered.
    return {QStringLiteral("制作已停止"), QStringLiteral("制作没有完成. 视频文件 %1 没有做成.").arg(shown), QString()};
}

// hooks_ is declared before compositor_ and conversion_, so it is already moved in when their
// callbacks, which capture this and call hooks_, are built.
Production::Production(AlbumState& state, ConversionLibrary& library, LaunchPlan plan, QString pictureClarity,
                       Hooks hooks)
    : state_(state),
      plan_(std::move(plan)),
      hooks_(std::move(hooks)),
      compositor_(state, std::move(pictureClarity), [this] { pumpEvents(); }),
      conversion_(library, ConversionRun::Hooks{
                               .pump = [this] { pumpEvents(); },
                               .videoFrame = [this](int32_t image, int32_t frame) { composeFrame(image, frame); },
                               .frameProgress =
                                   [this](int32_t frame, int32_t) {
                                       // The compositor takes the library's frame first, so
                                       // captureCount() is current when the progress hook reads
                                       // it.
                                       compositor_.OnFrameProgress(frame);
                                       if (hooks_.progress)
                                           hooks_.progress(compositor_.captureCount(), conversion_.timeLeft());
                                   },
                               .setPanelControlsEnabled =
                                   [this](bool enabled) {
                                       if (hooks_.setPanelControlsEnabled) hooks_.setPanelControlsEnabled(enabled);
                                   },
                           }) {
    // The log lives inside conversion_, so its line handler can only be attached once conversion_
    // exists.
    conversion_.log().lineAdded = [this](const QString& line) {
        if (hooks_.logLine) hooks_.logLine(line);
    };
}

Production::~Production() = default;

void Production::pumpEvents() {
    if (hooks_.pump) hooks_.pump();
}

void Production::tellLyricProblem(const QString& message) {
    if (!message.isEmpty() && hooks_.lyricProblem) hooks_.lyricProblem(message);
}

// Fade example: at frame 100 with framesBeforeLast 3, the sound ends at (100 + 2 + 3) = 105 frames
// times kEndingFrameSeconds.
void Production::composeFrame(int32_t image, int32_t frame) {
    const ComposedFrame composed = compositor_.ComposeFrame();
    tellLyricProblem(composed.lyricProblem);
    // The album's end draws near: the sound fades out with the picture, to
    // the end of the last frame (the picture composed now is the next
    // frame's). Set again each frame, as a restart's held frames move it.
    if (composed.framesBeforeLast)
        conversion_.FadeOutSound(double(frame + 2 + *composed.framesBeforeLast) * kEndingFrameSeconds,
                                 kEndingFadeSeconds);
    // Halted shows no picture and takes no further step.
    switch (composed.end) {
    case FrameEnd::Halted:
        return;
    case FrameEnd::CaptureFailed:
        // finish() reports the compositor's failure.
        pressStop(false);
        return;
    case FrameEnd::Running:
    case FrameEnd::AlbumComplete:
    case FrameEnd::OutroCaptured:
        break;
    }
    // AlbumComplete still shows its last picture before stopping. Because pressStop(false) leaves
    // userStopped_ false, finish() then reports Completed.
    if (hooks_.showFrame) hooks_.showFrame(image);
    if (composed.end == FrameEnd::AlbumComplete) pressStop(false);
    else if (composed.end == FrameEnd::OutroCaptured && hooks_.closeWindow) hooks_.closeWindow();
}

// Discards any reservation, then records the ending. A later fail overwrites message_ with the
// newer reason.
void Production::fail(const QString& message) {
    if (plan_.reservation) plan_.reservation->Discard();
    ending_ = Ending::Failed;
    message_ = message;
}

// Once an ending is set, returns the stored message without running the compositor again.
pm::Status Production::PrepareProduction(ProductionMovies movies) {
    if (ending_ != Ending::None) return pm::makeError(message_);
    auto prepared = compositor_.PrepareProduction(std::move(movies));
    if (!prepared) {
        fail(prepared.error());
        return pm::makeError(prepared.error());
    }
    tellLyricProblem(prepared->lyricProblem);
    return {};
}

void Production::FillSourceListsAndConvert() {
    if (ending_ != Ending::None) return;
    const QString notMade = QStringLiteral(" 视频文件 %1 没有做成.").arg(plan_.outputPath);
    // A stop before filling ends the production before anything is written.
    if (stopRequested_) {
        fail(QStringLiteral("制作已停止.") + notMade);
        return;
    }
    if (pm::Status filled = compositor_.FillSourceLists(videoInputs_, audioInputs_); !filled) {
        fail(filled.error() + notMade);
        return;
    }
    // Checked again because the compositor may pump events while filling, and a stop can arrive
    // during that pump.
    if (stopRequested_) {
        fail(QStringLiteral("制作已停止.") + notMade);
        return;
    }
    ConversionInputs inputs;
    inputs.videoInputs = videoInputs_;
    inputs.audioInputs = audioInputs_;
    // Writes under the reservation's unfinished path when there is one, and finish() commits it to
    // the chosen name. Video and audio share the file.
    inputs.videoOut = plan_.reservation ? plan_.reservation->unfinishedPath() : plan_.outputPath;
    inputs.audioOut = inputs.videoOut;
    inputs.keepDuration = true;
    inputs.outputFormat = state_.outputFormat;
    inputs.tvStandard = state_.tvStandard;
    inputs.discAspect = state_.discAspect;
    // The album's frame is the clarity's, an intro included; captures of
    // another shape stand in it between bands.
    inputs.frameSize = compositor_.outputFrameSize();
    // converting_ tells pressStop that a stop arriving now is judged by finish(), not ended on the
    // spot.
    converting_ = true;
    conversion_.RunConversion(inputs);
    converting_ = false;
    finish();
}

// The checks run in priority order: compositor failure, then cancellation, then nothing converted,
// then the library's error, then an empty or uncommitted file. Only a run that passes all of them
// reaches Completed or Stopped.
void Production::finish() {
    const QString notMade = QStringLiteral(" 视频文件 %1 没有做成.").arg(plan_.outputPath);
    if (!compositor_.failure().isEmpty()) {
        fail(compositor_.failure() + notMade);
        return;
    }
    if (cancelled_) {
        fail(QStringLiteral("制作已取消.") + notMade);
        return;
    }
    const ConversionOutcome& outcome = conversion_.outcome();
    if (!outcome.converted) {
        fail(QStringLiteral("没有可以转换的画面或声音.") + notMade);
        return;
    }
    if (outcome.failed()) {
        fail(ConversionFailureMessage(outcome.result, outcome.errorText, plan_.outputPath));
        return;
    }
    if (plan_.reservation) {
        // A size of 0 means no frame was written; QFileInfo also reports 0 for a missing file.
        if (QFileInfo(plan_.reservation->unfinishedPath()).size() == 0) {
            fail(QStringLiteral("转换没有写出任何画面.") + notMade);
            return;
        }
        // A failed commit does not discard the reservation; the finished file stays under
        // keptPath_, and Report offers its folder.
        if (pm::Status committed = plan_.reservation->Commit(); !committed) {
            ending_ = Ending::Failed;
            message_ = committed.error();
            keptPath_ = plan_.reservation->unfinishedPath();
            return;
        }
    }
    ending_ = userStopped_ ? Ending::Stopped : Ending::Completed;
}

// After an ending, Stop only asks to close. This is what the stop button and the window's close do
// once the production is over.
void Production::Stop() {
    if (ending_ != Ending::None) {
        if (hooks_.closeWindow) hooks_.closeWindow();
        return;
    }
    userStopped_ = true;
    pressStop(true);
}

// cancelled_ is set first, so finish() fails the production even if the conversion succeeded. If
// an ending is already set, Cancel only closes.
void Production::Cancel() {
    cancelled_ = true;
    Stop();
}

// byUser is false for stops the compositor causes (album complete, capture failure). Those leave
// the verdict to finish() and do not mark the user as stopping.
void Production::pressStop(bool byUser) {
    stopRequested_ = true;
    compositor_.Halt();
    conversion_.AbortConversion();
    QFile::remove(compositor_.captureFile());
    // Only a user stop outside the conversion, with no ending yet, fails here. During the
    // conversion finish() decides instead, and FillSourceListsAndConvert's stopRequested_ checks
    // cover a stop before it.
    if (!converting_ && byUser && ending_ == Ending::None) {
        // Stopped before the conversion began: nothing was written.
        fail(QStringLiteral("制作已停止. 视频文件 %1 没有做成.").arg(plan_.outputPath));
    }
    if (hooks_.closeWindow) hooks_.closeWindow();
}

}  // namespace album::production
