#pragma once
// Measuring songs with the music player control, as the analysis window does:
// open the song muted and wait for its length, pumping events meanwhile.

#include "music/musiclist.h"

#include <functional>

class TWindowsMediaPlayer;

namespace album {

// How long the analysis waits for one song's length before calling it
// unreadable.
inline constexpr int kSongLengthWaitMs = 10000;

// A SongMeasure that mutes `player`, sets its URL to the song and waits
// until its duration is non-zero, running `pump` between reads. The wait ends
// with an error when the player reports one for the song or after
// `timeoutMs`. The player keeps the song open (and muted: the caller stops
// it and unmutes it after the last song). `player` must outlive the measure.
SongMeasure MeasureWithPlayer(TWindowsMediaPlayer& player, std::function<void()> pump,
                              int timeoutMs = kSongLengthWaitMs);

}  // namespace album
