// The per-frame lyric rule across songs, lyric import and deletion, on the
// album state.

#include "lyrics/lyrictimeline.h"
#include "music/musiclist.h"
#include "tempdirs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// One song of the album with its lyric file in `dir` (none when `lrc` is null).
void addSong(album::AlbumState& state, const QTemporaryDir& dir, const QString& name, const QString& duration,
             const char* lrc) {
    state.music.append({name, dir.filePath(name + ".mp3"), duration});
    if (!lrc) return;
    const QString path = dir.filePath(name + ".lrc");
    testing_support::writeFile(path, QByteArray(lrc));
    state.lyrics.append({name, path});
}

// What the movie is sent over `steps` frames, as the ranges of frames (0-based
// step numbers) over which each line is sent: "a0@0-23".
struct StepTrace {
    std::vector<std::string> sent;
    std::map<int, int> switches;  // step -> lyricIndex after it, where it changed
    std::vector<std::string> errors;
};
StepTrace runSteps(album::AlbumState& state, int steps) {
    StepTrace r;
    QString current;
    int from = -1;
    const auto close = [&](int end) {
        if (from >= 0) r.sent.push_back(QStringLiteral("%1@%2-%3").arg(current).arg(from).arg(end).toStdString());
        from = -1;
    };
    for (int step = 0; step < steps; ++step) {
        const int index = state.lyricIndex;
        const album::LyricStepResult result = album::LyricStep(state);
        if (!result.parse.ok()) r.errors.push_back(result.parse.error().toStdString());
        if (state.lyricIndex != index) r.switches[step] = state.lyricIndex;
        if (result.line && result.line->isEmpty()) {
            // The line is taken off the movie.
            close(step - 1);
            r.sent.push_back(QStringLiteral("clear@%1").arg(step).toStdString());
        } else if (result.line && (from < 0 || *result.line != current)) {
            close(step - 1);
            current = *result.line;
            from = step;
        } else if (!result.line) {
            close(step - 1);
        }
    }
    close(steps - 1);
    return r;
}

TEST(LyricStep, KeysAndSongSwitchAcrossSongsOfDifferentLengths) {
    QTemporaryDir dir;
    album::AlbumState state;
    addSong(state, dir, "first", "00:03", "[00:00.50]a0\n[00:02.00]a2\n");
    addSong(state, dir, "second", "00:02", "[00:01]b1\n[00:00]b0\n");
    // Start from state left over by an earlier run.
    state.lyricIndex = 7;
    state.lyricClock = "130";
    ASSERT_TRUE(album::BeginLyricTimeline(state).ok());
    EXPECT_EQ(state.lyricIndex, 0);
    EXPECT_EQ(state.lyricClock, "-1");
    ASSERT_EQ(state.lyricTimeline.size(), 2);

    const StepTrace r = runSteps(state, 200);
    // Each key lasts 25 frames; the first frame of second N is step 25N - 1
    // (the key is built from clock + 1 frames). The first song ends at the step
    // whose key is "00:03" (74); the second song's clock starts at 00:00 on
    // the next step and it ends at its "00:02" (75 + 49 = 124).
    // Each song's end takes its last line off; after the last song the songs
    // start over from the first, and so do their lyrics.
    EXPECT_EQ(r.sent, (std::vector<std::string>{"a0@0-23", "a2@49-73", "clear@74", "b0@75-98", "b1@99-123", "clear@124",
                                                "a0@125-148", "a2@174-198", "clear@199"}));
    EXPECT_EQ(r.switches, (std::map<int, int>{{74, 1}, {124, 0}, {199, 1}}));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(state.lyricIndex, 1);
    EXPECT_EQ(state.lyricClock, "-1");
}

TEST(LyricStep, SongWithoutLyricRowShowsNoLineAndAnUnreadableFileIsReported) {
    QTemporaryDir dir;
    album::AlbumState state;
    addSong(state, dir, "first", "00:01", "[00:00]one\n");
    addSong(state, dir, "second", "00:01", "[00:00]two\n");
    addSong(state, dir, "third", "00:01", "[00:00]three\n");
    addSong(state, dir, "fourth", "00:01", nullptr);  // more songs than lyric files
    state.lyrics[1].path = dir.filePath("gone.lrc");

    ASSERT_TRUE(album::BeginLyricTimeline(state).ok());
    const StepTrace r = runSteps(state, 110);
    // The second song's file cannot be read: the run goes on with no line for
    // that song. The fourth song has no lyric row and shows no line, rather
    // than the third song's.
    EXPECT_EQ(r.sent, (std::vector<std::string>{"one@0-23", "clear@24", "clear@49", "three@50-73", "clear@74",
                                                "clear@99", "one@100-109"}));
    EXPECT_EQ(r.switches, (std::map<int, int>{{24, 1}, {49, 2}, {74, 3}, {99, 0}}));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find(dir.filePath("gone.lrc").toStdString()), std::string::npos) << r.errors[0];
}

// Songs 1 and 2 with lyrics, song 3 without: song 2's last line leaves with
// song 2 and nothing shows over song 3.
TEST(LyricStep, TheLastLineEndsWithItsSong) {
    QTemporaryDir dir;
    album::AlbumState state;
    addSong(state, dir, "first", "00:02", "[00:00]one\n");
    addSong(state, dir, "second", "00:02", "[00:01]two, to the end\n");
    addSong(state, dir, "third", "00:02", nullptr);
    ASSERT_TRUE(album::BeginLyricTimeline(state).ok());
    const StepTrace r = runSteps(state, 150);
    EXPECT_EQ(r.sent,
              (std::vector<std::string>{"one@0-23", "clear@49", "two, to the end@74-98", "clear@99", "clear@149"}));
}

TEST(BeginLyricTimeline, WithoutLyricsKeepsTheTimelineAndReportsAnUnreadableFirstFile) {
    QTemporaryDir dir;
    album::AlbumState state;
    addSong(state, dir, "song", "00:10", nullptr);
    state.lyricTimeline = {{"00:01", "kept"}};
    state.lyricIndex = 3;
    EXPECT_TRUE(album::BeginLyricTimeline(state).ok());
    EXPECT_EQ(state.lyricIndex, 0);
    EXPECT_EQ(state.lyricClock, "-1");
    EXPECT_EQ(state.lyricTimeline.size(), 1);

    state.lyrics.append(album::LyricRow{"song", dir.filePath("missing.lrc")});
    state.lyricClock = "12";
    const pm::Status status = album::BeginLyricTimeline(state);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.error().contains(dir.filePath("missing.lrc")));
    EXPECT_TRUE(state.lyricTimeline.isEmpty());
    EXPECT_EQ(state.lyricClock, "-1") << "set up for the run even so";
}

TEST(ImportLyricFiles, AppendsRowsInOrderAndParsesTheFirst) {
    QTemporaryDir dir;
    testing_support::writeFile(dir.filePath("甲.lrc"), "[00:01]first file\n");
    testing_support::writeFile(dir.filePath("乙.lrc"), "[00:01]second file\n");
    album::AlbumState state;
    state.lyrics.append(album::LyricRow{"earlier", "/x/earlier.lrc"});

    ASSERT_TRUE(album::ImportLyricFiles(state, {dir.filePath("甲.lrc"), dir.filePath("乙.lrc")}).ok());
    ASSERT_EQ(state.lyrics.size(), 3);
    EXPECT_EQ(state.lyrics[1].name, "甲");
    EXPECT_EQ(state.lyrics[1].path, dir.filePath("甲.lrc"));
    EXPECT_EQ(state.lyrics[2].name, "乙");
    ASSERT_EQ(state.lyricTimeline.size(), 1);
    EXPECT_EQ(state.lyricTimeline[0].text, "first file");

    // An unreadable first file stops the import: the album keeps its lyrics.
    const pm::Status status = album::ImportLyricFiles(state, {dir.filePath("none.lrc"), dir.filePath("乙.lrc")});
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.error().contains(dir.filePath("none.lrc")));
    EXPECT_EQ(state.lyrics.size(), 3);
    EXPECT_TRUE(state.lyricTimeline.isEmpty());

    EXPECT_FALSE(album::DeleteLyricRow(state, -1)) << "no lyric chosen";
    EXPECT_FALSE(album::DeleteLyricRow(state, 3));
}

// Lyric row k goes with song k through every deletion and import: of a song,
// of a lyric in the middle, and lyrics imported after a gap.
TEST(LyricRows, StayWithTheirSongs) {
    album::AlbumState state;
    for (const char* name : {"A", "B", "C", "D"})
        state.music.append({name, QStringLiteral("/m/%1.mp3").arg(name), "00:10"});
    const auto row = [](const QString& name) { return album::LyricRow{name, "/l/" + name + ".lrc"}; };
    state.lyrics = {row("a"), row("b"), row("c")};
    const auto names = [&] {
        QStringList n;
        for (const album::LyricRow& r : state.lyrics) n << (r.path.isEmpty() ? "-" : r.name);
        return n;
    };

    // Song A goes, and its lyric with it: B keeps b.
    album::DeleteSong(state, 0, 100);
    EXPECT_EQ(names(), (QStringList{"b", "c"}));
    EXPECT_EQ(album::LyricChoiceCaption(state, 0), "b (歌曲: B)");

    // The lyric of B goes: C keeps c, B has none.
    EXPECT_TRUE(album::DeleteLyricRow(state, 0));
    EXPECT_EQ(names(), (QStringList{"-", "c"}));
    EXPECT_EQ(album::LyricRowsWithFiles(state), (QList<qsizetype>{1}));
    EXPECT_FALSE(album::DeleteLyricRow(state, 0)) << "B has no lyric to delete";

    // A new lyric goes to the first song without one, the next after the rest.
    QTemporaryDir dir;
    testing_support::writeFile(dir.filePath("b2.lrc"), "[00:01]x\n");
    testing_support::writeFile(dir.filePath("d.lrc"), "[00:01]x\n");
    ASSERT_TRUE(album::ImportLyricFiles(state, {dir.filePath("b2.lrc"), dir.filePath("d.lrc")}).ok());
    EXPECT_EQ(names(), (QStringList{"b2", "c", "d"}));

    // The last lyric goes: no row is left for nothing; a song without lyrics
    // in the middle stays a gap.
    EXPECT_TRUE(album::DeleteLyricRow(state, 1));
    EXPECT_TRUE(album::DeleteLyricRow(state, 2));
    EXPECT_EQ(names(), (QStringList{"b2"}));

    // Deleting a song without a lyric row, then every song.
    album::DeleteSong(state, 2, 100);
    EXPECT_EQ(names(), (QStringList{"b2"}));
    album::DeleteAllSongs(state, 100);
    EXPECT_TRUE(state.lyrics.isEmpty());
}

}  // namespace
