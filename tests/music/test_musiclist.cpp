// The music list on real songs made with the ffmpeg command line: import and
// measurement (through the probe and through the real player), songs that
// cannot be read, the play order, and deletion with the sync-mode fallback.

#include "media/mediaplayer.h"
#include "music/musiclist.h"
#include "music/playermeasure.h"
#include "shell/clock.h"
#include "tempdirs.h"
#include "templates/templateformat.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace album;

namespace {

// Fixture that makes its songs once for the whole suite in one temporary folder. The test files
// are made by running ffmpeg, so ffmpeg must be on the PATH. Deleting the folder in
// TearDownTestSuite removes every file made here.
class Songs : public ::testing::Test {
protected:
    // An ASSERT inside make returns from make only, so setup goes on to the next file. A song that
    // failed to build shows up as its own failure message.
    static void SetUpTestSuite() {
        // Held through a static pointer so the folder outlives each test and is shared by all of
        // them.
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        // 2 s of tone with a Xing header.
        make("tone.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "libmp3lame", "-b:a", "128k"});
        // 3.2 s at a variable rate without a Xing header or ID3 tag: the length
        // must be counted, a guess from the first frame is far off.
        make("noxing.mp3", {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo:d=1.6", "-f", "lavfi", "-i",
                            "anoisesrc=r=44100:d=1.6", "-filter_complex", "[0][1]concat=n=2:v=0:a=1", "-c:a",
                            "libmp3lame", "-q:a", "0", "-write_xing", "0", "-id3v2_version", "0"});
        // 61.5 s, named as users name songs.
        make("歌曲 一.wav",
             {"-f", "lavfi", "-i", "sine=frequency=440:duration=61.5", "-ar", "8000", "-c:a", "pcm_s16le"});
        QByteArray garbage;
        // Deterministic bytes under an .mp3 name: the file exists but does not decode, and the
        // tests expect it to be reported as unreadable.
        for (int i = 0; i < 20000; ++i) garbage.append(char((i * 7919 + 13) % 251));
        testing_support::writeFile(path("garbage.mp3"), garbage);
        // 33 s with a Xing header, cut to its first 20000 bytes: the header
        // still claims 33 s, about 1.2 s decodes.
        make("whole.mp3",
             {"-f", "lavfi", "-i", "sine=frequency=440:duration=33", "-c:a", "libmp3lame", "-b:a", "128k"});
        // At 128 kbit/s, or 16000 bytes a second, 20000 bytes is about 1.25 s of data. The frames
        // that decode come to about 1.22 s, while the header left at the front still states 33 s.
        testing_support::writeFile(path("cut.mp3"), testing_support::readFile(path("whole.mp3")).left(20000));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString path(const QString& name) { return dir_->filePath(name); }
    // Adds "-v error" so only errors reach stderr, and "-y" so a rerun overwrites. The output path
    // goes last, and ffmpeg gets up to 60000 ms. Its stderr is printed only when the exit code is
    // nonzero.
    static void make(const QString& name, QStringList args) {
        args = QStringList{"-v", "error", "-y"} + args + QStringList{path(name)};
        QProcess p;
        p.start("ffmpeg", args);
        ASSERT_TRUE(p.waitForFinished(60000)) << name.toStdString();
        ASSERT_EQ(p.exitCode(), 0) << name.toStdString() << p.readAllStandardError().toStdString();
    }
    // The duration column in row order, so a test can compare the whole column in one check.
    static QStringList durations(const AlbumState& state) {
        QStringList shown;
        for (const MusicRow& row : state.music) shown << row.duration;
        return shown;
    }

    static QTemporaryDir* dir_;
};
QTemporaryDir* Songs::dir_ = nullptr;

TEST_F(Songs, ImportMeasuresEveryRowAndSumsTheMusic) {
    AlbumState state;
    // Each row is named after its file's base name without the extension. Its duration reads
    // "00:00" until an analysis measures it.
    AddSongs(state, {path("tone.mp3"), path("noxing.mp3"), path("歌曲 一.wav")});
    ASSERT_EQ(state.music.size(), 3);
    EXPECT_EQ(state.music[0].name, "tone");
    EXPECT_EQ(state.music[1].name, "noxing");
    EXPECT_EQ(state.music[2].name, "歌曲 一");
    EXPECT_EQ(state.music[2].path, path("歌曲 一.wav"));
    EXPECT_EQ(durations(state), QStringList({"00:00", "00:00", "00:00"}));

    QList<int> progress;
    // The progress callback gets the count of rows done so far, once per row.
    MusicAnalysis analysis = AnalyseMusic(state, ProbeSongLength, [&](int done) { progress << done; });
    EXPECT_EQ(durations(state), QStringList({"00:02", "00:03", "01:01"}));
    // The sum is 2 + 3.2 + 61.5 = 66.7 s. Rows show whole seconds dropped down: 3.2 gives "00:03"
    // and 61.5 gives "01:01". The total 66.7 shows as "00:01:06".
    EXPECT_NEAR(state.musicSeconds, 66.7, 0.15);
    EXPECT_EQ(analysis.musicLength, "00:01:06");
    EXPECT_TRUE(analysis.unreadable.isEmpty());
    EXPECT_EQ(progress, QList<int>({1, 2, 3}));

    // A second import measures the old rows again: the sum is not added to.
    AddSongs(state, {path("tone.mp3")});
    // The sum is rebuilt from all four rows: 66.7 + 2 = 68.7. It is not 66.7 + 68.7.
    analysis = AnalyseMusic(state, ProbeSongLength);
    EXPECT_NEAR(state.musicSeconds, 68.7, 0.2);
    EXPECT_EQ(state.music.size(), 4);
    EXPECT_EQ(durations(state).last(), "00:02");
}

TEST_F(Songs, UnreadableSongsAreMarkedLeftOutAndNamedOnce) {
    AlbumState state;
    const QString missing = path("gone.mp3");
    AddSongs(state, {path("garbage.mp3"), path("tone.mp3"), missing});
    const MusicAnalysis analysis = AnalyseMusic(state, ProbeSongLength);
    // A missing file and an undecodable file both get the UnreadableSongDuration mark and add
    // nothing to the sum, so only tone.mp3's 2 s counts.
    EXPECT_EQ(durations(state), QStringList({UnreadableSongDuration, "00:02", UnreadableSongDuration}));
    EXPECT_NEAR(state.musicSeconds, 2.0, 0.05);
    // Unreadable paths are listed in row order, each once.
    EXPECT_EQ(analysis.unreadable, QStringList({path("garbage.mp3"), missing}));
    const QString message = UnreadableSongsMessage(analysis.unreadable);
    EXPECT_TRUE(message.contains("garbage.mp3"));
    EXPECT_TRUE(message.contains("gone.mp3"));
    // An empty list of paths gives an empty message.
    EXPECT_TRUE(UnreadableSongsMessage({}).isEmpty());
}

TEST_F(Songs, ThePlayerMeasuresAsTheProbeDoesAndGivesUpOnErrors) {
    TWindowsMediaPlayer player;
    int pumps = 0;
    // The pump runs the Qt event loop while the measure waits, so the player's signals can be
    // delivered.
    const SongMeasure measure = MeasureWithPlayer(player, [&] {
        ++pumps;
        QCoreApplication::processEvents();
    });
    AlbumState state;
    AddSongs(state, {path("tone.mp3"), path("garbage.mp3"), path("noxing.mp3"), path("歌曲 一.wav")});
    QElapsedTimer timer;
    timer.start();
    const MusicAnalysis analysis = AnalyseMusic(state, measure);
    // The 9000 ms bound only holds if garbage.mp3 ends its wait on the player's error rather than
    // on a timeout.
    EXPECT_LT(timer.elapsed(), 9000) << "an unreadable song ends its wait on the player's error";
    EXPECT_EQ(durations(state), QStringList({"00:02", UnreadableSongDuration, "00:03", "01:01"}));
    EXPECT_NEAR(state.musicSeconds, 66.7, 0.15);
    EXPECT_EQ(analysis.unreadable, QStringList{path("garbage.mp3")});
    EXPECT_TRUE(player.mute()) << "the analysis unmutes the player itself after the last song";

    // The bound never cuts off a length the player already knows.
    const SongMeasure impatient = MeasureWithPlayer(player, {}, 0);
    // With no pump and a zero bound, tone.mp3 still yields a length, so the measure does not give
    // up before reading what the player holds.
    EXPECT_TRUE(impatient(path("tone.mp3")));
}

// A song cut short is measured at what decodes, to the frame, by the probe
// and by the player alike, and named in the analysis' message; a whole song
// with a header keeps the header's length.
TEST_F(Songs, ACutOffSongCountsWhatDecodesAndIsNamed) {
    TWindowsMediaPlayer player;
    // Both measures run the same checks, so the probe and the player must agree row by row.
    const SongMeasure measures[] = {ProbeSongLength,
                                    MeasureWithPlayer(player, [] { QCoreApplication::processEvents(); })};
    for (const SongMeasure& measure : measures) {
        AlbumState state;
        AddSongs(state, {path("whole.mp3"), path("cut.mp3"), path("tone.mp3")});
        const MusicAnalysis analysis = AnalyseMusic(state, measure);
        // The whole song keeps its header's 33 s. The cut song shows the roughly 1.22 s that
        // decodes, dropped down to "00:01".
        EXPECT_EQ(durations(state), QStringList({"00:33", "00:01", "00:02"}));
        ASSERT_EQ(analysis.cutOff.size(), 1);
        EXPECT_EQ(analysis.cutOff[0].path, path("cut.mp3"));
        // 46 or 47 whole frames of 1152 samples at 44.1 kHz.
        EXPECT_NEAR(analysis.cutOff[0].seconds, 1.22, 0.04);
        EXPECT_NEAR(analysis.cutOff[0].statedSeconds, 33.0, 0.1);
        // 33.05 + 1.22 + 2.0 = 36.27 s, within 0.15.
        EXPECT_NEAR(state.musicSeconds, 33.05 + 1.22 + 2.0, 0.15);
        EXPECT_TRUE(analysis.unreadable.isEmpty());
        const QString message = MusicAnalysisMessage(analysis);
        EXPECT_TRUE(message.contains(path("cut.mp3"))) << message.toStdString();
        EXPECT_TRUE(message.contains("00:01") && message.contains("00:33")) << message.toStdString();
        // A whole song whose header is true is not reported as cut off, so only cut.mp3 is named.
        EXPECT_FALSE(message.contains("whole.mp3")) << message.toStdString();
    }
}

TEST(MusicPlayOrder, ChoosingAndAdvancing) {
    AlbumState state;
    // With no rows, both choosing and advancing give -1.
    EXPECT_EQ(ChooseSongToPlay(state, -1), -1) << "an empty list plays nothing";
    EXPECT_EQ(AdvanceToNextSong(state), -1);
    AddSongs(state, {"/m/a.mp3", "/m/b.mp3", "/m/c.wav"});
    struct {
        const char* name;
        int selected;
        int plays;
    } choices[] = {{"the selected row", 2, 2}, {"no selection plays row 0", -1, 0}, {"a stale row", 7, 0}};
    for (const auto& c : choices) {
        EXPECT_EQ(ChooseSongToPlay(state, c.selected), c.plays) << c.name;
        // Choosing also stores the row as the one now playing.
        EXPECT_EQ(state.nowPlayingIndex, c.plays) << c.name;
    }
    // Three songs in a loop: the end of the third starts the first.
    state.nowPlayingIndex = 0;
    QList<int> order;
    // Starting from row 0, the advances give 1 and 2 and then wrap to 0.
    for (int i = 0; i < 5; ++i) order << AdvanceToNextSong(state);
    EXPECT_EQ(order, QList<int>({1, 2, 0, 1, 2}));
    // One song repeats; a row past the end (the list shrank) starts over.
    AlbumState one;
    AddSongs(one, {"/m/a.mp3"});
    EXPECT_EQ(AdvanceToNextSong(one), 0);
    one.nowPlayingIndex = 4;
    EXPECT_EQ(AdvanceToNextSong(one), 0);
}

// The songs of a made album: the list from the first song, starting over
// until they last as long as the video after the intro. The songs' lengths
// are a, 3.5 s ("00:03"), b, 2.7 s ("00:02"), and x, one that could not be
// measured.
TEST(AlbumSoundTrack, TheSongsStartOverUntilTheyLastTheAlbum) {
    // seconds is the length to cover, and expected lists song names that are turned into paths
    // below.
    struct Case {
        const char* name;
        QStringList songs;
        double seconds;
        QStringList expected;
    } cases[] = {
        {"no songs", {}, 10, {}},
        {"within the first song", {"a"}, 3.0, {"a"}},
        {"exactly the first song", {"a"}, 3.5, {"a"}},
        {"a little longer", {"a"}, 3.6, {"a", "a"}},
        {"four times", {"a"}, 12.0, {"a", "a", "a", "a"}},
        {"every song at least once", {"a", "b"}, 1.0, {"a", "b"}},
        {"into the second round", {"a", "b"}, 9.0, {"a", "b", "a"}},
        {"a whole second round", {"a", "b"}, 12.4, {"a", "b", "a", "b"}},
        {"an unmeasured song counts nothing", {"a", "x", "b"}, 6.3, {"a", "x", "b", "a"}},
        {"only unmeasured songs play once", {"x", "x"}, 100, {"x", "x"}},
        {"no album length", {"a", "b"}, 0, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlbumState state;
        for (const QString& song : c.songs) {
            const bool measured = song != QLatin1String("x");
            state.music.append(MusicRow{song, QStringLiteral("/m/%1.mp3").arg(song),
                                        song == QLatin1String("a")   ? QStringLiteral("00:03")
                                        : song == QLatin1String("b") ? QStringLiteral("00:02")
                                                                     : UnreadableSongDuration});
            // Duration text and sum are set by hand as an analysis would. Rows a, x, b give 3.5 +
            // 2.7 = 6.2 s, since x adds nothing. So 6.3 s needs one more a, and 12.4 s, exactly
            // two rounds, needs no third a.
            if (measured) state.musicSeconds += song == QLatin1String("a") ? 3.5 : 2.7;
        }
        QStringList expected;
        for (const QString& song : c.expected) expected << QStringLiteral("/m/%1.mp3").arg(song);
        // Songs are added in order until their summed length reaches seconds, and every song
        // appears at least once. When the sum or the length is 0, each song plays once.
        EXPECT_EQ(SongsToCover(state, c.seconds), expected);
    }
}

TEST(MusicDeletion, FallbackRulesAndMessages) {
    const QString toTemplate = QStringLiteral("没有音乐文件,同步效果更改为:音乐随模板长度同步.");
    const QString allGone = QStringLiteral("没有音乐文件,同步效果:音乐随模板长度同步.");
    struct Case {
        const char* name;
        bool all;  // delete all, else the selected row
        int songs;
        int row;
        QString mode;
        int photos;
        bool validTemplate;
        bool deleted;
        bool reanalyse;
        // An empty value means the album length label is left as it was.
        std::optional<QString> albumLength;
        QString modeAfter;
        QString message;
    } cases[] = {
        {"no selection changes nothing", false, 2, -1, SyncMusicLength, 3, true, false, false, {}, SyncMusicLength, ""},
        {"songs remain: measured again", false, 3, 1, SyncMusicLength, 3, true, true, true, {}, SyncMusicLength, ""},
        {"last song in the music mode falls back", false, 1, 0, SyncMusicLength, 3, true, true, false, "00:00:08",
         SyncTemplateLength, toTemplate},
        {"last song in the photo mode keeps it and the held length", false, 1, 0, SyncPhotoLength, 3, true, true, false,
         "00:00:20", SyncPhotoLength, ""},
        {"last song in the template mode", false, 1, 0, SyncTemplateLength, 3, true, true, false, "00:00:08",
         SyncTemplateLength, ""},
        {"last song without photos", false, 1, 0, SyncMusicLength, 0, true, true, false, "00:00:00", SyncTemplateLength,
         toTemplate},
        {"last song, photos but no template: label kept",
         false,
         1,
         0,
         SyncMusicLength,
         3,
         false,
         true,
         false,
         {},
         SyncTemplateLength,
         toTemplate},
        {"delete all in the music mode", true, 3, -1, SyncMusicLength, 3, true, true, false, "00:00:08",
         SyncTemplateLength, allGone},
        {"delete all in the photo mode", true, 3, -1, SyncPhotoLength, 3, true, true, false, "00:00:20",
         SyncPhotoLength, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlbumState state;
        for (int i = 0; i < c.songs; ++i) AddSongs(state, {QStringLiteral("/m/song%1.mp3").arg(i)});
        // A nonzero sum and the last row as now playing make the reset to 0 on deletion visible.
        state.musicSeconds = 30;
        state.nowPlayingIndex = c.songs - 1;
        state.syncMode = c.mode;
        state.photos.resize(c.photos);
        state.effectFrames = 500;  // held, not recomputed
        state.groups = {{0, 40, 2}};
        // A valid template signature is needed for a new album length. The case without one
        // expects no length.
        if (c.validTemplate) state.templateSignature = templateformat::ExpectedSignature();

        const MusicDeletion outcome = c.all ? DeleteAllSongs(state, 200) : DeleteSong(state, c.row, 200);
        EXPECT_EQ(outcome.deleted, c.deleted);
        EXPECT_EQ(outcome.reanalyse, c.reanalyse);
        EXPECT_EQ(outcome.albumLength, c.albumLength);
        EXPECT_EQ(state.syncMode, c.modeAfter);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(state.effectFrames, 500);
        // When nothing was deleted, the rows and the sum stay as they were.
        if (!c.deleted) {
            EXPECT_EQ(state.music.size(), c.songs);
            EXPECT_EQ(state.musicSeconds, 30);
            continue;
        }
        EXPECT_EQ(state.music.size(), c.all ? 0 : c.songs - 1);
        // Every deletion zeroes the sum and the playing row. When songs remain, reanalyse asks for
        // them to be measured again.
        EXPECT_EQ(state.musicSeconds, 0);
        EXPECT_EQ(state.nowPlayingIndex, 0);
        if (state.music.isEmpty()) {
            EXPECT_EQ(outcome.musicLength, "00:00:00");
            EXPECT_EQ(outcome.selectRow, -1);
        } else {
            EXPECT_EQ(outcome.selectRow, 0);
            // Deleting row 1 of song0, song1, song2 leaves song2 in row 1.
            EXPECT_EQ(state.music[1].path, "/m/song2.mp3");
        }
    }
}

TEST(MusicDeletion, RemainingSongsRefreshTheAlbumLengthAsImportDoes) {
    AlbumState state;
    AddSongs(state, {"/m/a.mp3", "/m/b.mp3"});
    state.syncMode = SyncMusicLength;
    // Songs remain after the deletion, so the outcome asks for a new analysis and not a fallback.
    ASSERT_TRUE(DeleteSong(state, 0, 200).reanalyse);
    // Set by hand to the value the new analysis would have stored.
    state.musicSeconds = 61.5;  // what the analysis measured
    EXPECT_EQ(AlbumLengthAfterMusicChange(state, 200), std::nullopt) << "no template: the label stays";
    state.templateSignature = templateformat::ExpectedSignature();
    // With a valid template, 61.5 s gives "00:01:01", whole seconds dropped down as at import.
    EXPECT_EQ(AlbumLengthAfterMusicChange(state, 200), "00:01:01");
}

}  // namespace
