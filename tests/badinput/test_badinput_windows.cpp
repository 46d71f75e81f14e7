// Bad input through the real windows, one named row each: the album (a
// template, three photos and a song) meets a broken file or a broken output
// place. Every row must show a clear message, keep the album's rows and work
// files, and leave under the chosen output name nothing but a playable video;
// afterwards the album still makes one.

#include "albumwindowfixture.h"
#include "badfiles.h"
#include "chinesetext.h"
#include "introoutro/introoutrowindows.h"
#include "lyrics/lyricwindows.h"
#include "production/productionwindows.h"
#include "shell/workfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>

using testing_support::waitUntil;
using testing_support::writeFile;

namespace {

using namespace badinput::rows;

enum class Action { Photo, Template, Song, Lyric, Outro, Produce };
enum class Place { Plain, ExistingFile, ReadOnlyFolder, FullDisk, StopInTheMiddle };

struct WindowRow {
    const char* name;
    Action action;
    const char* file;       // the bad file's name
    QByteArray (*bytes)();  // its contents
    QStringList words;      // the message names these
    int photosAdded = 0;    // rows the album gains by design
    int songsAdded = 0;
    int lyricsAdded = 0;
    Place place = Place::Plain;  // where a production row writes
};

void PrintTo(const WindowRow& row, std::ostream* os) { *os << row.name; }

class BadInputWindows : public albumtest::AlbumWindowTest, public ::testing::WithParamInterface<WindowRow> {
protected:
    void SetUp() override {
        AlbumWindowTest::SetUp();
        ASSERT_TRUE(output_.isValid());
        watcher_.setInterval(10);
        QObject::connect(&watcher_, &QTimer::timeout, [this] { watch(); });
        watcher_.start();
    }
    void TearDown() override {
        watcher_.stop();
        if (!mounted_.isEmpty()) badinput::unmount(mounted_);
        AlbumWindowTest::TearDown();
    }

    // A template of three groups, three photos and one song.
    void startAlbum(int framesPerGroup) {
        ASSERT_TRUE(startUp());
        const QString templ = sources_.filePath(QStringLiteral("album.avi"));
        writeFile(templ, badinput::effectsTemplate(3, framesPerGroup));
        importTemplate(templ);
        ASSERT_TRUE(main_->hasValidTemplate());
        importPhotos(makePhotos(3));
        ASSERT_EQ(state().photos.size(), 3);
        const QString song = sources_.filePath(QStringLiteral("song.wav"));
        writeFile(song, badinput::toneWav());
        chooser_.answers << QStringList{song};
        main_->suiButton10->click();
        ASSERT_TRUE(waitUntil([&] { return state().music.size() == 1; }, 20000));
        ASSERT_TRUE(catcher_.messages().isEmpty()) << catcher_.texts().join(u'|').toStdString();
    }

    // Clicks the VCD command, answering the save chooser with `name`.
    void produce(const QString& name) {
        chooser_.answers << QStringList{name};
        main_->suiButton12->setEnabled(true);
        main_->suiButton12->click();
    }

    void watch() {
        if (!main_) return;
        TfrmMain* production = window<TfrmMain>();
        if (production && production->isVisible()) {
            const int value = production->suiProgressBar1->value();
            if (stopAtHalf_ && !stopped_ && value * 2 >= production->suiProgressBar1->maximum() &&
                production->suiButton1->isEnabled()) {
                stopped_ = true;
                production->suiButton1->click();
            }
            // A failed production stays open with its reason: read it, close.
            if (!production->StatusLabel->text().isEmpty() && status_.isEmpty()) {
                status_ = production->StatusLabel->text();
                production->close();
            }
        }
        auto* finished = window<TForm10>();
        if (finished && finished->isVisible()) finished->suiButton1->click();
    }

    void importLyric(const QString& path) {
        auto* form15 = window<TForm15>();
        ASSERT_TRUE(form15->prepareOpening());
        form15->show();
        ASSERT_TRUE(waitUntil([&] { return form15->isVisible(); }));
        chooser_.answers << QStringList{path};
        form15->suiButton1->click();
        form15->suiButton3->click();
    }

    void importOutro(const QString& path) {
        auto* form11 = window<TForm11>();
        form11->show();
        ASSERT_TRUE(waitUntil([&] { return form11->isVisible(); }));
        chooser_.answers << QStringList{path};
        form11->suiButton7->click();
        form11->suiButton12->click();
    }

    // The rows that must survive a bad file, as they stand now.
    struct Rows {
        QList<album::PhotoRow> photos;
        QList<album::MusicRow> music;
        QList<album::LyricRow> lyrics;
        QString templateFile, outroMovie, introMovie;
    };
    Rows rows() {
        return {state().photos,       state().music,      state().lyrics,
                state().templateFile, state().outroMovie, state().introMovie};
    }

    QTemporaryDir output_;
    QTimer watcher_;
    QString mounted_;
    QString status_;  // the production window's reason, when it failed
    bool stopAtHalf_ = false;
    bool stopped_ = false;
};

// The work files a row may rewrite by design: the pictures dealt to the
// effects movie and the per-photo browse and crop copies.
bool derived(const QString& relative) {
    return relative.startsWith(QStringLiteral("zhzp/tupian")) || relative.startsWith(QStringLiteral("llzp/")) ||
           relative.startsWith(QStringLiteral("jjzp/"));
}

TEST_P(BadInputWindows, ShowAClearMessageKeepTheAlbumAndLeaveOnlyPlayableOutput) {
    const WindowRow& row = GetParam();
    startAlbum(row.place == Place::StopInTheMiddle || row.place == Place::FullDisk ? 100 : 25);
    const Rows before = rows();
    const QMap<QString, QByteArray> filesBefore = badinput::folderDigest(workDir_);
    const qsizetype messagesBefore = catcher_.messages().size();

    const QString bad = row.file ? sources_.filePath(QString::fromUtf8(row.file)) : QString();
    if (row.bytes) writeFile(bad, row.bytes());
    QString chosen = output_.filePath(QStringLiteral("album"));
    switch (row.action) {
    case Action::Photo:
        importPhotos({bad});
        break;
    case Action::Template:
        importTemplate(bad);
        break;
    case Action::Song:
        chooser_.answers << QStringList{bad};
        main_->suiButton10->click();
        waitUntil([&] { return catcher_.messages().size() > messagesBefore; }, 20000);
        break;
    case Action::Lyric:
        importLyric(bad);
        break;
    case Action::Outro:
        importOutro(bad);
        break;
    case Action::Produce: {
        const QString folder = output_.filePath(QStringLiteral("place"));
        ASSERT_TRUE(QDir().mkpath(folder));
        chosen = folder + QStringLiteral("/album");
        if (row.place == Place::ExistingFile) writeFile(chosen + QStringLiteral(".mpg"), "an earlier album");
        if (row.place == Place::ReadOnlyFolder || row.place == Place::FullDisk) {
            const QString refused = badinput::mountTmpfs(folder, 256, row.place == Place::ReadOnlyFolder);
            ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
            mounted_ = folder;
        }
        stopAtHalf_ = row.place == Place::StopInTheMiddle;
        produce(chosen);
        break;
    }
    }

    // The message: shown in a box or in the production window.
    QStringList shown;
    for (qsizetype i = messagesBefore; i < catcher_.messages().size(); ++i) shown << catcher_.messages()[i].text;
    if (!status_.isEmpty()) shown << status_;
    const QString all = shown.join(u'\n');
    RecordProperty("message", all.toStdString());
    if (row.place == Place::StopInTheMiddle) {
        EXPECT_TRUE(stopped_);
    }
    // A lyric file is read leniently: the tags that pair give lines, the
    // rest is no lyric, and no message is due.
    if (row.action == Action::Lyric) {
        EXPECT_FALSE(state().lyricTimeline.isEmpty());
    }
    if (!row.words.isEmpty()) {
        EXPECT_FALSE(shown.isEmpty()) << "no message";
    }
    for (const QString& word : row.words) EXPECT_TRUE(all.contains(word)) << all.toStdString();
    // Said in Chinese; a system's own words only in brackets.
    for (const QString& message : shown)
        EXPECT_EQ(testing_support::EnglishLeftover(message), QString()) << message.toStdString();

    // The album's rows: the earlier ones as they were, new ones only by design.
    const Rows after = rows();
    ASSERT_EQ(after.photos.size(), before.photos.size() + row.photosAdded);
    ASSERT_EQ(after.music.size(), before.music.size() + row.songsAdded);
    ASSERT_EQ(after.lyrics.size(), before.lyrics.size() + row.lyricsAdded);
    for (qsizetype i = 0; i < before.photos.size(); ++i) {
        EXPECT_EQ(after.photos[i].name, before.photos[i].name);
        EXPECT_EQ(after.photos[i].sourcePath, before.photos[i].sourcePath);
    }
    for (qsizetype i = 0; i < before.music.size(); ++i) {
        EXPECT_EQ(after.music[i].path, before.music[i].path);
        EXPECT_EQ(after.music[i].duration, before.music[i].duration);
    }
    EXPECT_EQ(after.templateFile, before.templateFile);
    EXPECT_EQ(after.outroMovie, before.outroMovie);
    EXPECT_EQ(after.introMovie, before.introMovie);
    EXPECT_TRUE(main_->hasValidTemplate());

    // The work files: every one still there, unchanged unless derived.
    const QMap<QString, QByteArray> filesAfter = badinput::folderDigest(workDir_);
    for (auto it = filesBefore.begin(); it != filesBefore.end(); ++it) {
        ASSERT_TRUE(filesAfter.contains(it.key())) << "lost " << it.key().toStdString();
        if (!derived(it.key())) {
            EXPECT_EQ(filesAfter.value(it.key()), it.value()) << it.key().toStdString();
        }
    }

    // The chosen name holds a playable album or nothing; no part file stays.
    const QString made = chosen + QStringLiteral(".mpg");
    if (row.place == Place::ExistingFile) {
        EXPECT_EQ(testing_support::readFile(made), QByteArray("an earlier album"));
    } else if (QFileInfo::exists(made)) {
        QString errors;
        EXPECT_TRUE(badinput::playableToTheEnd(made, &errors)) << errors.toStdString();
        EXPECT_EQ(row.place, Place::StopInTheMiddle) << "made although it should not have been";
    } else {
        EXPECT_NE(row.place, Place::StopInTheMiddle) << "the shorter album is missing";
    }
    EXPECT_FALSE(QFileInfo::exists(made + QStringLiteral(".part")));

    // And the album still makes a playable video.
    if (!mounted_.isEmpty()) {
        badinput::unmount(mounted_);
        mounted_.clear();
    }
    status_.clear();
    stopAtHalf_ = false;
    const QString again = output_.filePath(QStringLiteral("again"));
    produce(again);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(again + QStringLiteral(".mpg")); }, 60000))
        << status_.toStdString();
    QString errors;
    EXPECT_TRUE(badinput::playableToTheEnd(again + QStringLiteral(".mpg"), &errors)) << errors.toStdString();
}

const QString kInvalidTemplate = QStringLiteral("不是有效的");

INSTANTIATE_TEST_SUITE_P(
    Rows, BadInputWindows,
    ::testing::Values(
        WindowRow{"CorruptJpeg", Action::Photo, "broken.jpg", corruptJpeg, {"broken.jpg"}, 1},
        WindowRow{"EmptyJpeg", Action::Photo, "empty.jpg", empty, {"empty.jpg"}, 1},
        WindowRow{"RenamedJpeg", Action::Photo, "song.jpg", wavBytes, {"song.jpg"}, 1},
        WindowRow{"TruncatedTemplate", Action::Template, "cut.avi", truncatedTemplate, {kInvalidTemplate}},
        WindowRow{"TemplateNumbersInPlainDigits", Action::Template, "plain.avi", plainNumbers, {kInvalidTemplate}},
        WindowRow{"TemplateMovieOutsideTheFile", Action::Template, "outside.avi", movieOutside, {kInvalidTemplate}},
        WindowRow{"CorruptMp3", Action::Song, "broken.mp3", corruptMp3, {"broken.mp3"}, 0, 1},
        WindowRow{"EmptyMp3", Action::Song, "empty.mp3", empty, {"empty.mp3"}, 0, 1},
        WindowRow{"RenamedMp3", Action::Song, "photo.mp3", goodJpeg, {"photo.mp3"}, 0, 1},
        WindowRow{"CorruptWav", Action::Song, "broken.wav", corruptWav, {"broken.wav"}, 0, 1},
        WindowRow{"EmptyWav", Action::Song, "empty.wav", empty, {"empty.wav"}, 0, 1},
        WindowRow{"RenamedWav", Action::Song, "photo.wav", goodJpeg, {"photo.wav"}, 0, 1},
        WindowRow{"LyricWithOddBrackets", Action::Lyric, "odd.lrc", oddBrackets, {}, 0, 0, 1},
        WindowRow{"LyricWithInvalidBytes", Action::Lyric, "bytes.lrc", invalidBytes, {}, 0, 0, 1},
        WindowRow{"OutroShorterThanItsTrailer", Action::Outro, "short.mpg", shortOutro, {"片尾模板"}},
        WindowRow{"OutputFileExists", Action::Produce, nullptr, nullptr, {"文件已存在"}, 0, 0, 0, Place::ExistingFile},
        WindowRow{"OutputFolderNotWritable",
                  Action::Produce,
                  nullptr,
                  nullptr,
                  {"album.mpg", "只读"},
                  0,
                  0,
                  0,
                  Place::ReadOnlyFolder},
        WindowRow{
            "DiskFillsDuringProduction", Action::Produce, nullptr, nullptr, {"album.mpg"}, 0, 0, 0, Place::FullDisk},
        WindowRow{"StopInTheMiddle", Action::Produce, nullptr, nullptr, {}, 0, 0, 0, Place::StopInTheMiddle}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
