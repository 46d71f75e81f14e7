/*
 * Runs PreviewPlayback's phase machine and answers the effects movie's requests for photos. Start
 * checks the template, makes any missing stage pictures, deals the first group and sets the
 * progress maximum, then enters Intro or goes straight to PhotoPart. In the photo part the window
 * feeds PollFrame or StepToFrame for each frame, and both pass through PreviewFrameStep, which
 * counts frames and ends the photo part into Outro or Idle. FollowSound compares the song clock
 * with that count to hold, resume or advance the movie. The frame count, last polled frame, lyric
 * cells and photo cursor are kept as text or numbers in AlbumState, next to phase_, progress_ and
 * pictureHeld_.
 */
#include "preview/previewsteps.h"

#include "introoutro/ending.h"
#include "music/synclength.h"
#include "photos/crop.h"
#include "photos/pages.h"
#include "photos/stagepicture.h"
#include "shell/clock.h"
#include "shell/workfiles.h"
#include "templates/dealphotos.h"
#include "templates/templateformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace album {
namespace {

// PreviewFrameStep sets showEffects only on the step whose movie frame number is exactly 3.
constexpr int kStillFrame = 3;     // the still gives way to the movie here
// With a pass of 100 frames, the next group is dealt when the movie shows frame 95.
constexpr int kDealBeforeEnd = 5;  // frames before a pass ends
constexpr int kOutroFrontFrame = 4;

// Run at start without an intro, at the photo part's end and at stop, so the next lyric step
// begins from nothing.
void resetLyricCells(AlbumState& state) {
    state.lyricKey.clear();
    state.lyricClock = QStringLiteral("-1");
}

}  // namespace

// The cursor goes back first so that DealPhotos starts again from the first photo.
void RestartPhotos(AlbumState& state) {
    state.photoCursor = 0;
    DealPhotos(state);
}

// The count comes from PictureRequest. A command at frame 0 is ignored even when it parses.
bool HandleEffectsCommand(AlbumState& state, const QString& command, int frameNum) {
    const std::optional<int> count = PictureRequest(command);
    if (!count || frameNum == 0) return false;
    // The movie asked for its next group: only the group's files are left, so
    // a smaller group does not show the last group's extra photos.
    DeletePictureFiles(state.workDir);
    DealPhotos(state.workDir, *count, state.photoCursor, {}, workfiles::PictureDetail::Standard,
               PictureShapeFor(state.templatePictureShape));
    return true;
}

// Before the first step the count is -1, which the max turns into 0. At count 25 this gives 1.0 s.
double PreviewPlayback::photoPartSeconds() const {
    if (phase_ != PreviewPhase::PhotoPart) return 0;
    return std::max(frameCount(), 0) * 0.04;
}

// Uses the frame total fixed at Start, not the live count; 750 frames give 30 s.
std::optional<double> PreviewPlayback::soundEndSeconds() const {
    if (!state_.outroMovie.isEmpty()) return std::nullopt;
    return std::max(photoPartFrames_, 0) * 0.04;
}

// EndingFadeGain gets the seconds still to go. With 30 s as the end and 29.5 s played, it is asked
// for 0.5 s.
double PreviewPlayback::soundGain(double soundSeconds) const {
    const std::optional<double> end = soundEndSeconds();
    if (!end || phase_ != PreviewPhase::PhotoPart) return 1;
    return EndingFadeGain(*end - soundSeconds);
}

// Template mode ends after one pass of the movie: with 250 frames per pass the last step is count
// 249.
int PreviewPlayback::lastFrameCount(int totalFrames) const {
    if (state_.syncMode == SyncPhotoLength) return state_.effectFrames;
    if (state_.syncMode == SyncMusicLength) return MusicFrames(state_.musicSeconds);
    return totalFrames - 1;
}

// The count is kept as text; "-1", or anything that is not a number, reads as -1, meaning no step
// has been taken yet.
int PreviewPlayback::frameCount() const {
    bool ok = false;
    const int count = state_.previewFrameCount.toInt(&ok);
    return ok ? count : -1;
}

PreviewStart PreviewPlayback::Start(int movieFrames, int outroTotalFrames) {
    PreviewStart start;
    // An invalid template leaves the returned kind at its WelcomeOnly default.
    if (!state_.hasValidTemplate(templateformat::ExpectedSignature())) {
        phase_ = PreviewPhase::Idle;
        return start;
    }
    if (state_.photos.isEmpty()) {
        phase_ = PreviewPhase::BackgroundVideo;
        start.kind = PreviewStartKind::BackgroundVideo;
        return start;
    }
    // Every photo's picture of the template's shape is there before the
    // preview deals (import and the template's load make them; this makes
    // any still missing).
    EnsureStagePictures(state_, workfiles::PictureDetail::Standard);
    // Pictures are made before dealing, since DealPhotos draws on them.
    RestartPhotos(state_);
    // The next step's count becomes 0, so that step is the one flagged as the first frame.
    state_.previewFrameCount = QStringLiteral("-1");
    pictureHeld_ = false;
    followFigures_ = FollowFigures{};
    photoPartFrames_ = AlbumFrames(state_, movieFrames);
    // The outro's frames count toward the bar only when there is an outro, because OutroTick keeps
    // adding to progress_ after the photo part.
    progressMaximum_ = photoPartFrames_ + (state_.outroMovie.isEmpty() ? 0 : outroTotalFrames);
    progress_ = 0;
    start.progressMaximum = progressMaximum_;
    // The lyric cells and BeginPhotoPart wait until the intro has ended.
    if (!state_.introMovie.isEmpty()) {
        phase_ = PreviewPhase::Intro;
        start.kind = PreviewStartKind::Intro;
        return start;
    }
    resetLyricCells(state_);
    BeginPhotoPart();
    start.kind = PreviewStartKind::PhotoPart;
    return start;
}

void PreviewPlayback::BeginPhotoPart() {
    state_.lyricIndex = 0;
    // "-1" differs from every frame number, so the first frame polled is counted.
    state_.framePoll = QStringLiteral("-1");
    phase_ = PreviewPhase::PhotoPart;
}

std::optional<PreviewStep> PreviewPlayback::PollFrame(const EffectsFrame& frame) {
    if (phase_ != PreviewPhase::PhotoPart) return std::nullopt;
    const QString polled = QString::number(frame.frameNum);
    // Compared as text against the last number seen, so a poll that finds the same frame again
    // counts nothing.
    if (polled == state_.framePoll) return std::nullopt;
    state_.framePoll = polled;
    return PreviewFrameStep(frame);
}

std::optional<PreviewStep> PreviewPlayback::PreviewFrameStep(const EffectsFrame& frame) {
    if (phase_ != PreviewPhase::PhotoPart) return std::nullopt;
    PreviewStep step;
    // Counts from the stored count plus one: -1 after Start gives 0 here.
    const int count = frameCount() + 1;
    state_.previewFrameCount = QString::number(count);
    step.progress = ++progress_;
    step.firstFrame = count == 0;
    step.runLyricStep = !state_.music.isEmpty() && !state_.lyrics.isEmpty();
    step.showEffects = frame.frameNum == kStillFrame;
    if (frame.frameNum == frame.totalFrames - kDealBeforeEnd) {
        DealPhotos(state_);
        step.dealtPhotos = true;
    }
    // The clock counts the intro too. A 2.5 s intro adds trunc(62.5) = 62 frames, so count 0 shows
    // frame 63.
    long long shown = count + 1;
    if (!state_.introMovie.isEmpty() && frame.introSeconds > 0)
        shown += static_cast<long long>(std::trunc(frame.introSeconds / 0.04));
    step.elapsed = FramesToClock(shown).joined();

    // The photo part's length by the sync mode, counted in steps. Reaching it
    // (never passing it: steps count up by one from 1) ends the photo part; a
    // length of 0 or less ends it at the first step instead of never.
    const bool ended = count >= lastFrameCount(frame.totalFrames);
    // Frames left before the last one, for the fade and the titles. It stays unset when there is
    // an outro, so the picture is not dimmed.
    std::optional<long long> beforeLast;
    if (state_.outroMovie.isEmpty()) {
        beforeLast = lastFrameCount(frame.totalFrames) - count;
        step.pictureGain = EndingFrameGain(*beforeLast);
    }
    step.titles = TitleVariables(state_.albumTitle, state_.albumSubtitle, count, beforeLast);
    if (ended) endPhotoPart(step);
    return step;
}

PictureFollow PreviewPlayback::FollowSound(std::optional<double> soundSeconds) {
    PictureFollow follow;
    const int count = frameCount();
    // When the picture does not follow the sound, a held movie is released once and the hold is
    // cleared.
    if (phase_ != PreviewPhase::PhotoPart || count < 0 || !soundSeconds) {
        follow.resume = pictureHeld_;
        pictureHeld_ = false;
        return follow;
    }
    // How far the sound is past the time of the frame shown, and the frame of
    // the sound (a hair below a whole frame, a sum of song lengths in floating
    // point, still counts that frame).
    const double sound = std::max(*soundSeconds, 0.0);
    // With count 10 (0.40 s): sound 0.43 s is 0.03 s late, which resumes a held picture; sound
    // 0.37 s is 0.03 s early, which holds it.
    const double late = sound - count * 0.04;
    // The 1e-6 keeps a sum such as 0.44 s, whose quotient lands a hair under 11, on frame 11.
    const long long due = static_cast<long long>(std::floor(sound / 0.04 + 1e-6));
    if (pictureHeld_ && late >= kToleranceSeconds - 1e-9) {
        pictureHeld_ = false;
        follow.resume = true;
    } else if (!pictureHeld_ && late < -kToleranceSeconds - 1e-9) {
        pictureHeld_ = true;
        ++followFigures_.holds;
    }
    follow.hold = pictureHeld_;
    // Sound 0.47 s at count 10 is 0.07 s late, at least 0.065, and due is 11, so the movie
    // advances 1. Sound 2.0 s gives due 50, capped at 25.
    if (late >= 0.04 + kToleranceSeconds - 1e-9 && due > count) {
        follow.advance = static_cast<int>(std::min<long long>(due - count, kMostFramesAtOnce));
        ++followFigures_.catchUps;
        followFigures_.framesStepped += follow.advance;
    }
    return follow;
}

std::optional<PreviewStep> PreviewPlayback::StepToFrame(const EffectsFrame& frame) {
    if (phase_ != PreviewPhase::PhotoPart) return std::nullopt;
    // Marking the frame as polled keeps a later poll of the same frame from counting it a second
    // time.
    state_.framePoll = QString::number(frame.frameNum);
    return PreviewFrameStep(frame);
}

void PreviewPlayback::endPhotoPart(PreviewStep& step) {
    pictureHeld_ = false;
    // The picture files go at every photo part end. Without an outro the first group is dealt
    // again and progress returns to 0.
    DeletePictureFiles(state_.workDir);
    resetLyricCells(state_);
    state_.photoCursor = 0;
    if (!state_.outroMovie.isEmpty()) {
        phase_ = PreviewPhase::Outro;
        step.end = PhotoPartEnd::ToOutro;
        return;
    }
    RestartPhotos(state_);
    progress_ = 0;
    step.progress = 0;
    phase_ = PreviewPhase::Idle;
    step.end = PhotoPartEnd::ToIdle;
}

std::optional<IntroStep> PreviewPlayback::IntroTick(const QString& positionText, const QString& durationText) {
    if (phase_ != PreviewPhase::Intro) return std::nullopt;
    IntroStep step;
    step.elapsed = QStringLiteral("00:") + positionText;
    // The intro is over when the position text matches the duration text exactly.
    step.ended = positionText == durationText;
    return step;
}

std::optional<OutroStep> PreviewPlayback::OutroTick(int outroFrameNum, int outroTotalFrames) {
    if (phase_ != PreviewPhase::Outro) return std::nullopt;
    OutroStep step;
    step.progress = ++progress_;
    step.bringOutroToFront = outroFrameNum == kOutroFrontFrame;
    // The last outro frame ends it: with 100 frames, frame 99.
    if (outroFrameNum + 1 >= outroTotalFrames) {
        RestartPhotos(state_);
        state_.photoCursor = 0;
        progress_ = 0;
        step.progress = 0;
        step.ended = true;
        step.elapsed = IdleClock;
        phase_ = PreviewPhase::Idle;
        return step;
    }
    // The clock goes on from the photo part's final count.
    step.elapsed = FramesToClock(static_cast<long long>(frameCount()) + outroFrameNum).joined();
    return step;
}

PreviewStopKind PreviewPlayback::Stop() {
    progress_ = 0;
    pictureHeld_ = false;
    resetLyricCells(state_);
    phase_ = PreviewPhase::Idle;
    // The checks follow the same order as Start, so stop shows the panel that start would have
    // chosen.
    if (!state_.hasValidTemplate(templateformat::ExpectedSignature())) return PreviewStopKind::WelcomeOnly;
    if (state_.photos.isEmpty()) return PreviewStopKind::BackgroundVideo;
    state_.photoCursor = 0;
    return PreviewStopKind::PhotoAlbum;
}

}  // namespace album
