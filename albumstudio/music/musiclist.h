#pragma once
// The music list: importing songs, measuring them, the play order and
// deleting songs. Every operation works on the album state; what the window
// must show afterwards (labels, a message, the row to select) comes back as an
// outcome, so the window only displays it.

#include "music/synclength.h"
#include "pm/result.h"
#include "shell/albumstate.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace album {

// The time column of a song that could not be measured.
inline const QString UnreadableSongDuration = QStringLiteral("无法读取");

// A song's measured length: seconds and the player's "MM:SS" text, both of
// what really plays.
struct SongLength {
    double seconds = 0;
    QString clock;
    // A song cut short: the length its file's header claims; 0 otherwise.
    double statedSeconds = 0;
};

// Measures one song. An error (a file the player cannot open, or no length
// within the caller's time bound) marks the song unreadable.
using SongMeasure = std::function<pm::Result<SongLength>(const QString& path)>;

// Measures through the media probe, without a player: for callers that have
// no window. Bounded in time by the probe's own limits. A file without sound
// is an error.
pm::Result<SongLength> ProbeSongLength(const QString& path);

// Appends one row per file, in the given order: the file name without its
// extension (NameWithoutExtension), the full path, and "00:00".
void AddSongs(AlbumState& state, const QStringList& paths);

// A song whose file ends before the length its header claims.
struct CutOffSong {
    QString path;
    double seconds = 0;        // what plays
    double statedSeconds = 0;  // what the header claims
    bool operator==(const CutOffSong&) const = default;
};

struct MusicAnalysis {
    // Paths of the rows that could not be measured, in row order.
    QStringList unreadable;
    // The rows cut short, in row order: listed and counted at what plays.
    QList<CutOffSong> cutOff;
    // The music length "HH:MM:SS" for Label1.
    QString musicLength;
};

// Measures every row again, first to last: each row's time column gets the
// song's "MM:SS" (or UnreadableSongDuration), and MusicSeconds becomes the
// sum of the songs that could be measured. `progress` runs after each row
// with the number of rows done (the window advances its bar and pumps there).
MusicAnalysis AnalyseMusic(AlbumState& state, const SongMeasure& measure,
                           const std::function<void(int done)>& progress = {});

// The one message naming every song that could not be measured; "" when
// there is none.
QString UnreadableSongsMessage(const QStringList& paths);
// The message naming every song cut short, with what plays of it and what
// its header claims; "" when there is none.
QString CutOffSongsMessage(const QList<CutOffSong>& songs);
// What the analysis tells the user at its end, in one message: the songs
// that could not be measured, then those cut short; "" when all is well.
QString MusicAnalysisMessage(const MusicAnalysis& analysis);
inline const QString MusicAnalysisCaption = QStringLiteral("分析音乐");

// --- playing -------------------------------------------------------------

// The row that "play" plays: the selected row, or row 0 when no row is
// selected; -1 for an empty list (nothing plays). Sets NowPlayingIndex to it.
int ChooseSongToPlay(AlbumState& state, int selectedRow);

// The music player finished row NowPlayingIndex: moves NowPlayingIndex to the
// next row, looping from the last row to the first (a list of one song
// repeats it), and returns it; -1 for an empty list. The window opens that
// row and gives the play command from its next timer tick, never from inside
// the play-state event.
int AdvanceToNextSong(AlbumState& state);

// --- the album's sound track ----------------------------------------------

// The songs of an album whose photo part and outro last `seconds`: the music
// list in order, starting over with the first song when they run out, as
// many as it takes to play to the end (every row at least once, nothing for
// an empty list). The lengths are the measured ones: MusicSeconds for the
// whole list, and within it each row's duration text, whole seconds that
// never exceed the song; a row that could not be measured counts nothing.
// Without a measured length the list is played once.
QStringList SongsToCover(const AlbumState& state, double seconds);

// --- deleting ------------------------------------------------------------

// What the window shows after a deletion.
struct MusicDeletion {
    bool deleted = false;    // false: nothing changed (no row selected)
    bool reanalyse = false;  // rows remain: measure them again (AnalyseMusic)
    // The row to open stopped and select afterwards, -1 for none.
    int selectRow = -1;
    // A new text for the album length label; none leaves it as it is.
    std::optional<QString> albumLength;
    // The music length label, when the deletion sets it without measuring.
    std::optional<QString> musicLength;
    // The sync-mode fallback message ("" for none), shown with caption
    // SyncModeCaption.
    QString message;
};

// Removes row `row` (the selected row; -1 or out of range: nothing happens)
// with its lyric, so the other songs keep theirs, and sets MusicSeconds to 0. When rows remain the window measures them
// again and then calls AlbumLengthAfterMusicChange; when none remains the
// album length and the sync mode fall back as DeleteAllSongs does, with the
// message "没有音乐文件,同步效果更改为:音乐随模板长度同步." only when the mode
// was "zhaopiansuiyinyue". `totalFrames` is the effects movie's own frame count.
MusicDeletion DeleteSong(AlbumState& state, int row, int totalFrames);

// Clears the list and the songs' lyrics: MusicSeconds 0, music length "00:00:00", NowPlayingIndex
// 0, then the fallback of an emptied list, with the message
// "没有音乐文件,同步效果:音乐随模板长度同步." when the mode was
// "zhaopiansuiyinyue".
MusicDeletion DeleteAllSongs(AlbumState& state, int totalFrames);

// The album length after the music changed (an import, a deletion that left
// songs): the RefreshAlbumLength text while a valid template is loaded, none
// otherwise.
std::optional<QString> AlbumLengthAfterMusicChange(AlbumState& state, int totalFrames);

}  // namespace album
