/*
 * Turns the album state's sync mode, pace, group table, photo count and music seconds into album
 * frames of 0.04 s and clock texts. EffectsTimingOf picks the rate at which the effects movie
 * runs, then rescales one pass and every group end frame with swf::pacedFrameCount.
 * ComputeEffectFrames counts whole passes plus a partial pass from such a table. AlbumFrames and
 * RefreshAlbumLength choose between effect frames, music frames and one paced pass by sync mode.
 * The pace helpers convert between names, stored values, seconds and control texts, and
 * ApplySyncMode checks a mode before storing it.
 */
#include "music/synclength.h"

#include "shell/clock.h"
#include "swf/pace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace album {
namespace {

// The end frame of the first group whose running photo total reaches `photos`.
int endFrameForPhotos(int photos, const QList<GroupRow>& groups) {
    // Worked example: with photo counts 2, 3, 1 and end frames 100, 250, 300, asking for 4 photos
    // gives running totals 2 and then 5, so the result is 250. A request of 0 photos stops at the
    // first group, since 0 >= 0.
    int total = 0;
    for (const GroupRow& group : groups) {
        total += group.photoCount;
        if (total >= photos) return group.endFrame;
    }
    // Reached when the running total never reaches `photos`. An empty table gives 0; otherwise the
    // last group ends the pass.
    return groups.isEmpty() ? 0 : groups.last().endFrame;
}

int photosPerPass(const QList<GroupRow>& groups) {
    long long total = 0;
    // Negative counts add nothing, and the sum is kept in 64 bits and clamped so that a huge table
    // cannot overflow int.
    for (const GroupRow& group : groups) total += std::max(0, group.photoCount);
    return int(std::min<long long>(total, std::numeric_limits<int>::max()));
}

int pacedFrame(int movieFrame, double rate) {
    // Rate 1 or a frameless movie needs no pacing, so the frame is returned as it is.
    if (rate == 1.0 || movieFrame <= 0) return movieFrame;
    return swf::pacedFrameCount(movieFrame, rate);
}

}  // namespace

std::optional<QString> PaceFromName(const QString& name) {
    if (name == QLatin1String("template")) return PaceTemplate;
    if (name == QLatin1String("fast")) return PaceFast;
    if (name == QLatin1String("medium")) return PaceMedium;
    if (name == QLatin1String("slow")) return PaceSlow;
    bool ok = false;
    const double seconds = name.trimmed().toDouble(&ok);
    // The negated range test also rejects NaN, which fails both comparisons.
    if (!ok || !(seconds >= kLeastPaceSeconds && seconds <= kMostPaceSeconds)) return std::nullopt;
    // Stored in normalised form, so " 5.0 " becomes "5".
    return QString::number(seconds);
}

QString PaceName(const QString& pace) {
    if (pace == PaceFast) return QStringLiteral("fast");
    if (pace == PaceMedium) return QStringLiteral("medium");
    if (pace == PaceSlow) return QStringLiteral("slow");
    // A numeric pace is its own name, so PaceFromName(PaceName(p)) gives p back. Every other
    // value, including an invalid one, falls back to "template".
    if (PaceSeconds(pace)) return pace;
    return QStringLiteral("template");
}

std::optional<double> PaceSeconds(const QString& pace) {
    if (pace == PaceFast) return kFastPaceSeconds;
    if (pace == PaceMedium) return kMediumPaceSeconds;
    if (pace == PaceSlow) return kSlowPaceSeconds;
    if (pace.isEmpty()) return std::nullopt;
    bool ok = false;
    const double seconds = pace.toDouble(&ok);
    if (!ok || !(seconds >= kLeastPaceSeconds && seconds <= kMostPaceSeconds)) return std::nullopt;
    return seconds;
}

// Only a template that reported a picture shape counts as pace-aware.
bool TemplateHonoursPace(const AlbumState& state) { return !state.templatePictureShape.isEmpty(); }

EffectsTiming EffectsTimingOf(const AlbumState& state, int movieFrames) {
    EffectsTiming timing;
    // The rate-1 result: the movie's own frame count (negatives to 0) and the unpaced group table.
    timing.passFrames = std::max(0, movieFrames);
    timing.groups = state.groups;
    const int perPass = photosPerPass(state.groups);
    if (!TemplateHonoursPace(state) || movieFrames <= 0 || perPass <= 0) return timing;
    double rate = 1.0;
    if (state.syncMode == SyncMusicLength) {
        // Worked example: 12 photos with 6 shown per pass in a 300-frame movie need 600 frames.
        // Against 30 s of music (750 frames) the rate is 0.8, and the pace is ignored.
        const int photoFrames = ComputeEffectFrames(int(state.photos.size()), state.groups, movieFrames);
        const int musicFrames = MusicFrames(state.musicSeconds);
        if (photoFrames > 0 && musicFrames > 0) rate = double(photoFrames) / musicFrames;
    } else if (const std::optional<double> seconds = PaceSeconds(state.pace)) {
        // The design's own seconds per photo. For example, 300 frames over 6 photos is 2 s, so the
        // slow pace of 6 s gives a rate of 1/3.
        const double designSeconds = movieFrames * 0.04 / perPass;
        rate = designSeconds / *seconds;
    }
    // The clamp can land exactly on 1, in which case the unpaced timing is returned.
    rate = std::clamp(rate, swf::kSlowestPace, swf::kFastestPace);
    if (rate == 1.0) return timing;
    timing.rate = rate;
    timing.passFrames = swf::pacedFrameCount(movieFrames, rate);
    for (GroupRow& group : timing.groups)
        group.endFrame = std::min(pacedFrame(group.endFrame, rate), timing.passFrames);
    return timing;
}

std::optional<double> SecondsPerPhoto(const AlbumState& state, int movieFrames) {
    const int perPass = photosPerPass(state.groups);
    if (perPass <= 0 || movieFrames <= 0) return std::nullopt;
    // For example, an unpaced 300-frame pass over 6 photos gives 300 × 0.04 / 6 = 2.0 s.
    return EffectsTimingOf(state, movieFrames).passFrames * 0.04 / perPass;
}

QList<PaceChoice> PaceChoices() {
    QList<PaceChoice> choices;
    // Every numeric entry lies within the accepted range, so PaceText shows each one as seconds.
    for (const QString& pace : {PaceTemplate, PaceFast, PaceMedium, PaceSlow, QStringLiteral("3"), QStringLiteral("5"),
                                QStringLiteral("8"), QStringLiteral("10")})
        choices.append({PaceText(pace), pace});
    return choices;
}

QString PaceText(const QString& pace) {
    const auto named = [](const char* name, double seconds) {
        return QStringLiteral("%1 (%2秒)").arg(QString::fromUtf8(name)).arg(seconds);
    };
    if (pace == PaceFast) return named("快", kFastPaceSeconds);
    if (pace == PaceMedium) return named("中", kMediumPaceSeconds);
    if (pace == PaceSlow) return named("慢", kSlowPaceSeconds);
    if (const std::optional<double> seconds = PaceSeconds(pace)) return QStringLiteral("%1秒").arg(*seconds);
    // Any value that is neither a named pace nor a valid number shows as the template's own speed.
    return QStringLiteral("模板原速");
}

PaceControl PaceControlFor(const AlbumState& state, bool withTemplate, int movieFrames) {
    PaceControl control;
    control.caption = QStringLiteral("每张照片");
    if (!withTemplate) {
        control.toolTip = QStringLiteral("导入模板后可以设置每张照片停留的时间.");
    } else if (!TemplateHonoursPace(state)) {
        control.toolTip = QStringLiteral("此模板按它自己的节奏播放, 不能设置每张照片停留的时间.");
    } else if (state.syncMode == SyncMusicLength) {
        // One decimal in the caption, so 2 s shows as "2.0".
        const std::optional<double> seconds = SecondsPerPhoto(state, movieFrames);
        const QString text = seconds ? QString::number(*seconds, 'f', 1) : QString();
        control.caption = seconds ? QStringLiteral("随音乐 %1秒").arg(text) : QStringLiteral("随音乐");
        control.toolTip =
            seconds ? QStringLiteral("照片效果随音乐同步: 每张照片约 %1 秒, 最后一张照片与音乐一起结束.").arg(text)
                    : QStringLiteral("照片效果随音乐同步: 照片随音乐的长度停留.");
    } else {
        // The only branch that enables the control; every other case keeps the default of false.
        control.enabled = true;
        control.toolTip = QStringLiteral("每张照片停留的时间 (模板原速: 按模板自己的节奏).");
    }
    return control;
}

int ComputeEffectFrames(int photoCount, const QList<GroupRow>& groups, int totalFrames) {
    if (totalFrames <= 0) return 0;
    long long perPass = 0;
    for (const GroupRow& group : groups) perPass += group.photoCount;
    // Worked example: photo counts 2, 3, 1 over a 300-frame pass with 14 photos give 2 whole
    // passes and a rest of 2. That is 600 + 100 = 700 when the first group ends at 100. With 4
    // photos there is no whole pass, and the result is 250 when the second group ends at 250.
    if (perPass <= 0) return totalFrames;
    const long long passes = photoCount / perPass;
    const int rest = int(photoCount % perPass);
    if (passes == 0) return endFrameForPhotos(photoCount, groups);
    const long long frames = passes * totalFrames + (rest > 0 ? endFrameForPhotos(rest, groups) : 0);
    return int(std::min<long long>(frames, std::numeric_limits<int>::max()));
}

int MusicFrames(double seconds) {
    if (!(seconds > 0)) return 0;
    // The epsilon is far below one frame, so a true fraction still truncates: 4.61 s gives 115.25,
    // which becomes 115.
    const double frames = std::floor(seconds / 0.04 + 1e-9);
    // Clamped before the conversion, because converting an out-of-range double to int is
    // undefined.
    return frames >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(frames);
}

int AlbumFrames(const AlbumState& state, int movieFrames) {
    // Reads the value held in state, so RefreshAlbumLength must have run after the photos, groups,
    // pace or template changed.
    if (state.syncMode == SyncPhotoLength) return state.effectFrames;
    if (state.syncMode == SyncMusicLength) return MusicFrames(state.musicSeconds);
    return EffectsTimingOf(state, movieFrames).passFrames;
}

QString RefreshAlbumLength(AlbumState& state, int movieFrames) {
    if (state.syncMode == SyncPhotoLength) {
        const EffectsTiming timing = EffectsTimingOf(state, movieFrames);
        // The photos are counted against the paced table and pass, so effectFrames holds album
        // frames.
        state.effectFrames = ComputeEffectFrames(int(state.photos.size()), timing.groups, timing.passFrames);
        return FramesToClock(state.effectFrames).joined();
    }
    if (state.syncMode == SyncMusicLength) return SecondsToClock(state.musicSeconds).joined();
    return FramesToClock(EffectsTimingOf(state, movieFrames).passFrames).joined();
}

SyncModeChoice ApplySyncMode(AlbumState& state, const QString& mode, int movieFrames) {
    SyncModeChoice choice;
    // Checked before validation so that this refusal carries its message. An unknown mode is
    // refused with an empty message, and neither leaves a change in state.
    if (mode == SyncMusicLength && state.music.isEmpty()) {
        choice.message = QStringLiteral("没有导入音乐,不能设置此项功能.");
        return choice;
    }
    if (mode != SyncTemplateLength && mode != SyncPhotoLength && mode != SyncMusicLength) return choice;
    state.syncMode = mode;
    choice.applied = true;
    choice.albumLength = RefreshAlbumLength(state, movieFrames);
    return choice;
}

}  // namespace album
