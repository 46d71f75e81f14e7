#pragma once
// The lyric timeline of the album: which song's lyrics are current, and the
// per-frame rule that preview and production run to show the current line
// and to move on to the next song's lyrics.
//
// Everything works on the album state: the lyric list (`lyrics`, row k belongs
// to music-list row k; a row without a path stands for a song without lyrics
// that is followed by songs with lyrics), the timeline of the current song
// (`lyricTimeline`),
// `lyricIndex`, and the lyric clock and key cells. The caller owns the movie:
// these functions say what to send to it and never touch it.

#include "lyrics/lyricstyle.h"
#include "pm/result.h"
#include "shell/albumstate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace album {

// The Flash variable that carries the lyric line to the movies.
inline const QString LyricLineVariable = QStringLiteral("LRC_geci");
// The movies' lyric field: the line as drawn. The movies rewrite it from
// LRC_geci on every frame they play; setting it from outside changes what a
// stopped movie shows at once.
inline const QString LyricFieldVariable = QStringLiteral("lrc_txt1");

// The variables that take the lyric line off a movie now, playing or stopped:
// when the preview stops, before the album's last picture becomes the outro's
// background, and when another template's movie is shown.
QList<FlashVariable> ClearedLyricLine();

// Rebuilds the timeline from the LRC file of lyric-list row `lyricIndex`.
// The timeline is emptied first; when that row does not exist (more songs
// than lyric files) or has no file, it stays empty, so that song shows no
// line. A file that
// cannot be read leaves the timeline empty and gives an error naming it.
pm::Status ParseLyricFile(AlbumState& state);

// Sets up the lyric rule before the first frame of a preview or production:
// the first song's lyrics become current (`lyricIndex` 0, its file parsed when
// the lyric list has rows) and the lyric clock is reset to "-1". The error of
// ParseLyricFile is handed on; the set-up is complete either way.
pm::Status BeginLyricTimeline(AlbumState& state);

struct LyricStepResult {
    // The text to set in "LRC_geci" on the movie being shown; none when no
    // row matches this frame's key, and the movie keeps its line. Empty text
    // at the end of a song: its last line goes with it.
    std::optional<QString> line;
    // The error of parsing the next song's lyric file at a song switch. The
    // step is complete either way: that song shows no line.
    pm::Status parse;
};

// One frame (0.04 s) of the lyric rule. Advances the lyric clock, sets the
// lyric key to "MM:SS" of clock + 1 frames and looks the line up in the
// timeline. When the key equals the current song's measured length (the
// music-list row's duration text) the line is cleared and the next song's
// lyrics become current: the next row's file is parsed (or the timeline
// emptied when that song has none) and its clock starts again at "-1". After
// the last song the songs start over from the first, as the album's sound
// does, and so do their lyrics. Preview and production run it on every frame
// while both the music list and the lyric list have rows.
LyricStepResult LyricStep(AlbumState& state);

// Imports LRC files chosen together, in the order given: the first file is
// parsed into the timeline (which is emptied first), then each file goes to
// the next song without lyrics: first the rows without a file, in order, then
// new rows after the rows already there. A row holds the file's name without
// folder and extension, and its path. When the first file cannot be read the
// import stops with an error naming it: no row is changed. Nothing happens
// for an empty list.
pm::Status ImportLyricFiles(AlbumState& state, const QStringList& paths);

// Takes the lyric of lyric-list row `row` away from its song. The rows after
// it keep their songs: a row in the middle stays as a row without a file,
// and rows without a file at the end of the list are dropped. A row that does
// not exist or has no file (no lyric chosen) changes nothing; returns whether
// a lyric was removed.
bool DeleteLyricRow(AlbumState& state, qsizetype row);

// The music-list rows `first` .. `first + count - 1` were removed: their
// lyric rows go with them, so every other song keeps its own lyric.
void RemoveLyricsOfSongs(AlbumState& state, qsizetype first, qsizetype count);

// The lyric-list rows that hold a file, in order: the lyrics to choose from.
QList<qsizetype> LyricRowsWithFiles(const AlbumState& state);

// How the lyric dialog names the lyric of row `row`: its name and the song it
// goes with ("歌词名 (歌曲: 歌名)"), or that it waits for a song.
QString LyricChoiceCaption(const AlbumState& state, qsizetype row);

}  // namespace album
