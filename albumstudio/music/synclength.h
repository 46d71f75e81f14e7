#pragma once
// The album's length under each sync mode.

#include "shell/albumstate.h"

#include <QList>
#include <QString>

namespace album {

// Frames needed to show `photoCount` photos once with the effects movie of
// `groups` (one pass = `totalFrames`): whole passes plus the end frame of the
// group where the last photo falls. A group table whose photo counts add up
// to 0 (or an empty one) shows no photo in a pass; the album then lasts one
// pass.
int ComputeEffectFrames(int photoCount, const QList<GroupRow>& groups, int totalFrames);

// The album length text "HH:MM:SS" for the sync mode of `state`. Runs
// ComputeEffectFrames (and stores state.effectFrames) in mode
// "yinyuesuizhaopian". `totalFrames` is the effects movie's frame count.
QString RefreshAlbumLength(AlbumState& state, int totalFrames);

}  // namespace album
