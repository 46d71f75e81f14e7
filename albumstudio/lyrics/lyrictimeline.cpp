#include "lyrics/lyrictimeline.h"

#include "lyrics/lrcparser.h"
#include "shell/clock.h"
#include "shell/filenames.h"

#include <QFileInfo>

namespace album {

pm::Status ParseLyricFile(AlbumState& state) {
    state.lyricTimeline.clear();
    if (state.lyricIndex < 0 || state.lyricIndex >= state.lyrics.size()) return {};
    pm::Result<QList<LyricLine>> parsed = ReadLyricFile(state.lyrics.at(state.lyricIndex).path);
    if (!parsed) return pm::makeError(parsed.error());
    state.lyricTimeline = std::move(parsed).value();
    return {};
}

pm::Status BeginLyricTimeline(AlbumState& state) {
    state.lyricIndex = 0;
    pm::Status status;
    if (!state.lyrics.isEmpty()) status = ParseLyricFile(state);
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

    const ClockText time = FramesToClock(clock + 1);
    state.lyricKey = time.minutes + u':' + time.seconds;

    if (const LyricLine* row = FindLyricLine(state.lyricTimeline, state.lyricKey)) result.line = row->text;

    if (state.lyricIndex >= 0 && state.lyricIndex < state.music.size() &&
        state.lyricKey == state.music.at(state.lyricIndex).duration) {
        ++state.lyricIndex;
        if (state.lyricIndex < state.music.size()) {
            result.parse = ParseLyricFile(state);
            state.lyricClock = QStringLiteral("-1");
        }
    }
    return result;
}

pm::Status ImportLyricFiles(AlbumState& state, const QStringList& paths) {
    if (paths.isEmpty()) return {};
    state.lyricTimeline.clear();
    pm::Result<QList<LyricLine>> parsed = ReadLyricFile(paths.first());
    if (!parsed) return pm::makeError(parsed.error());
    state.lyricTimeline = std::move(parsed).value();
    for (const QString& path : paths) state.lyrics.append({NameWithoutExtension(QFileInfo(path).fileName()), path});
    return {};
}

bool DeleteLyricRow(AlbumState& state, qsizetype row) {
    if (row < 0 || row >= state.lyrics.size()) return false;
    state.lyrics.removeAt(row);
    return true;
}

}  // namespace album
