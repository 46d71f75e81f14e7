#pragma once
// The lyric timeline of the album: which song's lyrics are current, and the
// per-frame rule that preview and production run to show the current line
// and to move on to the next song's lyrics.
//
// Everything works on the album state: the lyric list (`lyrics`, row k belongs
// to music-list row k), the timeline of the current song (`lyricTimeline`),
// `lyricIndex`, and the lyric clock and key cells. The caller owns the movie:
// these functions say what to send to it and never touch it.

#include "pm/result.h"
#include "shell/albumstate.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace album {

// The Flash variable that carries the lyric line to the movies.
inline const QString LyricLineVariable = QStringLiteral("LRC_geci");

// Rebuilds the timeline from the LRC file of lyric-list row `lyricIndex`.
// The timeline is emptied first; when that row does not exist (more songs
// than lyric files) it stays empty, so that song shows no line. A file that
// cannot be read leaves the timeline empty and gives an error naming it.
pm::Status ParseLyricFile(AlbumState& state);

// Sets up the lyric rule before the first frame of a preview or production:
// the first song's lyrics become current (`lyricIndex` 0, its file parsed when
// the lyric list has rows) and the lyric clock is reset to "-1". The error of
// ParseLyricFile is handed on; the set-up is complete either way.
pm::Status BeginLyricTimeline(AlbumState& state);

struct LyricStepResult {
    // The text to set in "LRC_geci" on the movie being shown; none when no
    // row matches this frame's key, and the movie keeps its line.
    std::optional<QString> line;
    // The error of parsing the next song's lyric file at a song switch. The
    // step is complete either way: that song shows no line.
    pm::Status parse;
};

// One frame (0.04 s) of the lyric rule. Advances the lyric clock, sets the
// lyric key to "MM:SS" of clock + 1 frames and looks the line up in the
// timeline. When the key equals the current song's measured length (the
// music-list row's duration text) the next song's lyrics become current: the
// next row's file is parsed (or the timeline emptied when there is no such
// row) and its clock starts again at "-1". After the last song the timeline
// is kept and the clock runs on without matching. Preview and production run
// it on every frame while both the music list and the lyric list have rows.
LyricStepResult LyricStep(AlbumState& state);

// Imports LRC files chosen together, in the order given: the first file is
// parsed into the timeline (which is emptied first), then each file gets a
// lyric-list row (its name without folder and extension, and its path),
// after the rows already there. When the first file cannot be read the
// import stops with an error naming it: no row is added and the existing
// rows are kept. Nothing happens for an empty list.
pm::Status ImportLyricFiles(AlbumState& state, const QStringList& paths);

// Removes lyric-list row `row`. A row that does not exist (no lyric chosen)
// removes nothing; returns whether a row was removed.
bool DeleteLyricRow(AlbumState& state, qsizetype row);

}  // namespace album
