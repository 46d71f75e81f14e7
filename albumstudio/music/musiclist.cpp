#include "music/musiclist.h"

#include "lyrics/lyrictimeline.h"
#include "media/mediaprobe.h"
#include "music/synclength.h"
#include "shell/clock.h"
#include "shell/filenames.h"
#include "templates/templateformat.h"

#include <QDir>
#include <QFileInfo>

namespace album {
namespace {

const QString kZeroClock = QStringLiteral("00:00:00");

// The album length and sync mode once the list is empty. The label keeps the
// length the album has without music: nothing without photos, one pass of
// the movie at the album's pace in the template and music modes (the music
// mode falls back to the template's), the EffectFrames already held in the
// photo mode. `movieFrames` is the effects movie's own frame count.
void fallBackWithoutMusic(AlbumState& state, int movieFrames, const QString& fallbackMessage, MusicDeletion& outcome) {
    if (state.syncMode == SyncMusicLength) {
        state.syncMode = SyncTemplateLength;
        outcome.message = fallbackMessage;
    }
    if (state.photos.isEmpty()) {
        outcome.albumLength = kZeroClock;
    } else if (state.hasValidTemplate(templateformat::ExpectedSignature())) {
        outcome.albumLength = state.syncMode == SyncPhotoLength
                                  ? FramesToClock(state.effectFrames).joined()
                                  : FramesToClock(EffectsTimingOf(state, movieFrames).passFrames).joined();
    }
}

}  // namespace

pm::Result<SongLength> ProbeSongLength(const QString& path) {
    auto info = media::probeMedia(path);
    if (!info) return pm::makeError(info.error());
    // A picture or a silent video has a length but nothing to hear.
    if (!info->hasAudio) return pm::makeError(QStringLiteral("文件里没有声音"));
    return SongLength{info->duration, media::formatMediaClock(info->duration), info->statedDuration};
}

void AddSongs(AlbumState& state, const QStringList& paths) {
    for (const QString& path : paths)
        state.music.append(MusicRow{NameWithoutExtension(QFileInfo(path).fileName()), path});
}

MusicAnalysis AnalyseMusic(AlbumState& state, const SongMeasure& measure,
                           const std::function<void(int done)>& progress) {
    MusicAnalysis analysis;
    state.musicSeconds = 0;
    // Rows are read by index each time: the window may pump events inside
    // `measure` and `progress`, but the list cannot change meanwhile (the
    // analysis window is modal).
    for (int i = 0; i < state.music.size(); ++i) {
        const QString path = state.music[i].path;
        const pm::Result<SongLength> length = measure(path);
        if (length && length->seconds > 0) {
            state.musicSeconds += length->seconds;
            state.music[i].duration = length->clock;
            if (length->statedSeconds > length->seconds)
                analysis.cutOff.append({path, length->seconds, length->statedSeconds});
        } else {
            state.music[i].duration = UnreadableSongDuration;
            analysis.unreadable.append(path);
        }
        if (progress) progress(i + 1);
    }
    analysis.musicLength = SecondsToClock(state.musicSeconds).joined();
    return analysis;
}

QStringList SongsToCover(const AlbumState& state, double seconds) {
    QStringList songs;
    const double round = state.musicSeconds;  // the whole list, as measured
    for (double start = 0;; start += round) {
        // Where the song just added ends at the least.
        double end = start;
        for (const MusicRow& row : state.music) {
            songs << row.path;
            end += MinutesClockSeconds(row.duration);
            if (songs.size() >= state.music.size() && end >= seconds) return songs;
        }
        if (!(round > 0) || start + round >= seconds) return songs;
    }
}

QString UnreadableSongsMessage(const QStringList& paths) {
    if (paths.isEmpty()) return {};
    QStringList shown;
    for (const QString& path : paths) shown.append(QDir::toNativeSeparators(path));
    return QStringLiteral("以下音乐文件无法读取, 不计入音乐长度:\n%1").arg(shown.join(u'\n'));
}

QString CutOffSongsMessage(const QList<CutOffSong>& songs) {
    if (songs.isEmpty()) return {};
    QStringList shown;
    for (const CutOffSong& song : songs)
        shown.append(QStringLiteral("%1 (能播放 %2, 文件标明 %3)")
                         .arg(QDir::toNativeSeparators(song.path), media::formatMediaClock(song.seconds),
                              media::formatMediaClock(song.statedSeconds)));
    return QStringLiteral("以下音乐文件不完整, 文件在中途被截断了; 音乐长度只计入能播放的部分:\n%1")
        .arg(shown.join(u'\n'));
}

QString MusicAnalysisMessage(const MusicAnalysis& analysis) {
    QStringList parts;
    if (const QString unreadable = UnreadableSongsMessage(analysis.unreadable); !unreadable.isEmpty())
        parts << unreadable;
    if (const QString cutOff = CutOffSongsMessage(analysis.cutOff); !cutOff.isEmpty()) parts << cutOff;
    return parts.join(QStringLiteral("\n\n"));
}

int ChooseSongToPlay(AlbumState& state, int selectedRow) {
    const int rows = int(state.music.size());
    if (rows == 0) return -1;
    const int row = selectedRow >= 0 && selectedRow < rows ? selectedRow : 0;
    state.nowPlayingIndex = row;
    return row;
}

int AdvanceToNextSong(AlbumState& state) {
    const int rows = int(state.music.size());
    if (rows == 0) return -1;
    // A row past the end (the list shrank while a song played) starts over
    // at the first row, as the end of the last row does.
    const int next = state.nowPlayingIndex + 1;
    state.nowPlayingIndex = next >= 0 && next < rows ? next : 0;
    return state.nowPlayingIndex;
}

MusicDeletion DeleteSong(AlbumState& state, int row, int totalFrames) {
    MusicDeletion outcome;
    if (row < 0 || row >= state.music.size()) return outcome;
    outcome.deleted = true;
    state.music.removeAt(row);
    RemoveLyricsOfSongs(state, row, 1);
    state.musicSeconds = 0;
    if (!state.music.isEmpty()) {
        outcome.reanalyse = true;
        outcome.selectRow = 0;
        state.nowPlayingIndex = 0;
        return outcome;
    }
    outcome.musicLength = kZeroClock;
    fallBackWithoutMusic(state, totalFrames, QStringLiteral("没有音乐文件,同步效果更改为:音乐随模板长度同步."),
                         outcome);
    return outcome;
}

MusicDeletion DeleteAllSongs(AlbumState& state, int totalFrames) {
    MusicDeletion outcome;
    outcome.deleted = true;
    RemoveLyricsOfSongs(state, 0, state.music.size());
    state.music.clear();
    state.musicSeconds = 0;
    state.nowPlayingIndex = 0;
    outcome.musicLength = kZeroClock;
    fallBackWithoutMusic(state, totalFrames, QStringLiteral("没有音乐文件,同步效果:音乐随模板长度同步."), outcome);
    return outcome;
}

std::optional<QString> AlbumLengthAfterMusicChange(AlbumState& state, int totalFrames) {
    if (!state.hasValidTemplate(templateformat::ExpectedSignature())) return std::nullopt;
    return RefreshAlbumLength(state, totalFrames);
}

}  // namespace album
