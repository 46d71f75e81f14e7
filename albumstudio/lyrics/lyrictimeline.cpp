/*
 * Keeps the album state's lyric list, the current song's timeline and the lyric clock in step with
 * the music list. Lyric rows match songs by index. Deleting a lyric therefore blanks its row
 * instead of shifting later rows, and blank rows at the end are trimmed. ParseLyricFile refills
 * lyricTimeline from the row at lyricIndex. BeginLyricTimeline must run before the first
 * LyricStep. LyricStep counts frames in the text clock cell and moves to the next row's file when
 * the key reaches the song's duration text.
 */
#include "lyrics/lyrictimeline.h"

#include "lyrics/lrcparser.h"
#include "shell/clock.h"
#include "shell/filenames.h"

#include <QFileInfo>

#include <algorithm>

namespace album {

namespace {

// A row counts as a lyric only by its path, whatever its name.
bool hasFile(const LyricRow& row) { return !row.path.isEmpty(); }

// Rows without a file at the end of the list stand for nothing.
void dropTrailingEmptyRows(AlbumState& state) {
    while (!state.lyrics.isEmpty() && !hasFile(state.lyrics.last())) state.lyrics.removeLast();
}

}  // namespace

// Both the source variable and the drawn field are emptied. A stopped movie does not rewrite the
// field from the variable, so it also loses its line at once.
QList<FlashVariable> ClearedLyricLine() { return {{LyricLineVariable, QString()}, {LyricFieldVariable, QString()}}; }

pm::Status ParseLyricFile(AlbumState& state) {
    // Emptied before any check, so each early return leaves no lines of the previous song.
    state.lyricTimeline.clear();
    if (state.lyricIndex < 0 || state.lyricIndex >= state.lyrics.size()) return {};
    if (!hasFile(state.lyrics.at(state.lyricIndex))) return {};
    pm::Result<QList<LyricLine>> parsed = ReadLyricFile(state.lyrics.at(state.lyricIndex).path);
    if (!parsed) return pm::makeError(parsed.error());
    state.lyricTimeline = std::move(parsed).value();
    return {};
}

pm::Status BeginLyricTimeline(AlbumState& state) {
    state.lyricIndex = 0;
    pm::Status status;
    if (!state.lyrics.isEmpty()) status = ParseLyricFile(state);
    // Set to -1 so that the first LyricStep increments it to frame 0.
    state.lyricClock = QStringLiteral("-1");
    return status;
}

LyricStepResult LyricStep(AlbumState& state) {
    LyricStepResult result;
    bool ok = false;
    long long clock = state.lyricClock.toLongLong(&ok);
    if (!ok) clock = -1;  // the cell holds only our own numbers; start over if not
    ++clock;
    state.lyricClock = QString::number(clock);

    // The key is taken from clock + 1 frames. At 25 frames a second, clock 24 gives the time of 25
    // frames, which is one second.
    const ClockText time = FramesToClock(clock + 1);
    state.lyricKey = time.minutes + u':' + time.seconds;

    // Every frame within the same second gets the same key and sets the same line again. A second
    // with no row leaves line unset.
    if (const LyricLine* row = FindLyricLine(state.lyricTimeline, state.lyricKey)) result.line = row->text;

    // Key and duration are compared as texts, so the switch happens only on a frame whose "MM:SS"
    // key is exactly the duration text.
    if (state.lyricIndex >= 0 && state.lyricIndex < state.music.size() &&
        state.lyricKey == state.music.at(state.lyricIndex).duration) {
        // The song ends, and its last line with it.
        result.line = QString();
        ++state.lyricIndex;
        // After the last song, the lyrics go back to the first row.
        if (state.lyricIndex >= state.music.size()) state.lyricIndex = 0;
        // The row at the new lyricIndex is parsed. A missing or blank row just empties the
        // timeline, with no error.
        result.parse = ParseLyricFile(state);
        // The next song's first step counts from clock 0 again.
        state.lyricClock = QStringLiteral("-1");
    }
    return result;
}

pm::Status ImportLyricFiles(AlbumState& state, const QStringList& paths) {
    if (paths.isEmpty()) return {};
    // Emptied before reading, so a failed first file also leaves no timeline.
    state.lyricTimeline.clear();
    pm::Result<QList<LyricLine>> parsed = ReadLyricFile(paths.first());
    if (!parsed) return pm::makeError(parsed.error());
    state.lyricTimeline = std::move(parsed).value();
    // free only moves forward through the loop, so each blank row is filled at most once and later
    // files are appended after the end.
    qsizetype free = 0;
    for (const QString& path : paths) {
        // Example: rows [a, blank, b] and files x, y. x fills row 1 and y is appended as row 3.
        const LyricRow row{NameWithoutExtension(QFileInfo(path).fileName()), path};
        while (free < state.lyrics.size() && hasFile(state.lyrics.at(free))) ++free;
        if (free < state.lyrics.size()) state.lyrics[free] = row;
        else state.lyrics.append(row);
    }
    return {};
}

bool DeleteLyricRow(AlbumState& state, qsizetype row) {
    if (row < 0 || row >= state.lyrics.size() || !hasFile(state.lyrics.at(row))) return false;
    // The row is blanked instead of removed, so later rows stay at their songs' indices.
    state.lyrics[row] = LyricRow{};
    dropTrailingEmptyRows(state);
    return true;
}

void RemoveLyricsOfSongs(AlbumState& state, qsizetype first, qsizetype count) {
    if (first < 0 || count <= 0 || first >= state.lyrics.size()) return;
    // These rows are removed, not blanked, because their songs are gone and later rows must move
    // up with their songs. count is clamped to the rows that exist.
    state.lyrics.remove(first, std::min(count, state.lyrics.size() - first));
    dropTrailingEmptyRows(state);
}

QList<qsizetype> LyricRowsWithFiles(const AlbumState& state) {
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < state.lyrics.size(); ++i)
        if (hasFile(state.lyrics.at(i))) rows << i;
    return rows;
}

QString LyricChoiceCaption(const AlbumState& state, qsizetype row) {
    if (row < 0 || row >= state.lyrics.size()) return {};
    const QString& name = state.lyrics.at(row).name;
    // A lyric row past the end of the music list has no song yet. Its caption gives the 1-based
    // song number it waits for.
    if (row >= state.music.size()) return QStringLiteral("%1 (等待导入第%2首歌曲)").arg(name).arg(row + 1);
    return QStringLiteral("%1 (歌曲: %2)").arg(name, state.music.at(row).name);
}

}  // namespace album
