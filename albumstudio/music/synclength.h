#pragma once
// The album's length under each sync mode.

#include "shell/albumstate.h"

#include <QList>
#include <QString>

namespace album {

// The caption of every message about the sync mode.
inline const QString SyncModeCaption = QStringLiteral("同步效果");

// Frames needed to show `photoCount` photos once with the effects movie of
// `groups` (one pass = `totalFrames`): whole passes plus the end frame of the
// group where the last photo falls. A group table whose photo counts add up
// to 0 (or an empty one) shows no photo in a pass; the album then lasts one
// pass. A movie without frames (`totalFrames` <= 0) has no length to show
// photos in: the result is 0.
int ComputeEffectFrames(int photoCount, const QList<GroupRow>& groups, int totalFrames);

// Whole frames of 0.04 s in `seconds` of music, truncated toward zero. A
// length that is a whole number of frames but lands a hair below it in
// floating point (4.6 s / 0.04 = 114.999...) still counts that frame.
int MusicFrames(double seconds);

// The length of the album's photo part in frames under the sync mode of
// `state`: one pass (`totalFrames`), EffectFrames as held, or the music's
// frames. Preview and production end the photo part there.
int AlbumFrames(const AlbumState& state, int totalFrames);

// The album length text "HH:MM:SS" for the sync mode of `state`. Runs
// ComputeEffectFrames (and stores state.effectFrames) in mode
// "yinyuesuizhaopian". `totalFrames` is the effects movie's frame count.
QString RefreshAlbumLength(AlbumState& state, int totalFrames);

// The outcome of choosing a sync mode in the sync dialog.
struct SyncModeChoice {
    bool applied = false;  // false: refused, the album state is unchanged
    QString albumLength;   // the album length text "HH:MM:SS" when applied
    QString message;       // why it was refused ("" when applied)
};

// Applies `mode`: sets SyncMode and gives the album length it shows (running
// ComputeEffectFrames for "yinyuesuizhaopian"). Needs no template. The music
// mode "zhaopiansuiyinyue" is refused while the music list is empty, with
// the message "没有导入音乐,不能设置此项功能."; so is an unknown mode.
SyncModeChoice ApplySyncMode(AlbumState& state, const QString& mode, int totalFrames);

}  // namespace album
