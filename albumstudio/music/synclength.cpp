#include "music/synclength.h"

#include "shell/clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace album {
namespace {

// The end frame of the first group whose running photo total reaches `photos`.
int endFrameForPhotos(int photos, const QList<GroupRow>& groups) {
    int total = 0;
    for (const GroupRow& group : groups) {
        total += group.photoCount;
        if (total >= photos) return group.endFrame;
    }
    return groups.isEmpty() ? 0 : groups.last().endFrame;
}

}  // namespace

int ComputeEffectFrames(int photoCount, const QList<GroupRow>& groups, int totalFrames) {
    if (totalFrames <= 0) return 0;
    long long perPass = 0;
    for (const GroupRow& group : groups) perPass += group.photoCount;
    if (perPass <= 0) return totalFrames;
    const long long passes = photoCount / perPass;
    const int rest = int(photoCount % perPass);
    if (passes == 0) return endFrameForPhotos(photoCount, groups);
    const long long frames = passes * totalFrames + (rest > 0 ? endFrameForPhotos(rest, groups) : 0);
    return int(std::min<long long>(frames, std::numeric_limits<int>::max()));
}

int MusicFrames(double seconds) {
    if (!(seconds > 0)) return 0;
    const double frames = std::floor(seconds / 0.04 + 1e-9);
    return frames >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(frames);
}

int AlbumFrames(const AlbumState& state, int totalFrames) {
    if (state.syncMode == SyncPhotoLength) return state.effectFrames;
    if (state.syncMode == SyncMusicLength) return MusicFrames(state.musicSeconds);
    return totalFrames;
}

QString RefreshAlbumLength(AlbumState& state, int totalFrames) {
    if (state.syncMode == SyncPhotoLength) {
        state.effectFrames = ComputeEffectFrames(int(state.photos.size()), state.groups, totalFrames);
        return FramesToClock(state.effectFrames).joined();
    }
    if (state.syncMode == SyncMusicLength) return SecondsToClock(state.musicSeconds).joined();
    return FramesToClock(totalFrames).joined();
}

SyncModeChoice ApplySyncMode(AlbumState& state, const QString& mode, int totalFrames) {
    SyncModeChoice choice;
    if (mode == SyncMusicLength && state.music.isEmpty()) {
        choice.message = QStringLiteral("没有导入音乐,不能设置此项功能.");
        return choice;
    }
    if (mode != SyncTemplateLength && mode != SyncPhotoLength && mode != SyncMusicLength) return choice;
    state.syncMode = mode;
    choice.applied = true;
    choice.albumLength = RefreshAlbumLength(state, totalFrames);
    return choice;
}

}  // namespace album
