// Album files without windows: every choice written and read back through a
// rebuilt album, the folder moved elsewhere, a source gone (one row per kind
// of source), files that are no album file (one row per fault), the saving
// rule and the recovery file's place.

#include "chinesetext.h"
#include "introoutro/introoutro.h"
#include "mclsession.h"
#include "movies.h"
#include "photofixtures.h"
#include "photos/crop.h"
#include "shell/albumfile.h"
#include "shell/startup.h"
#include "shell/workfiles.h"
#include "tempdirs.h"
#include "templatepack.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

using album::AlbumDocument;
using testing_support::writeFile;

namespace {

// A folder holding every kind of source an album names, and a work folder
// held by this test as the album maker holds it.
class AlbumFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(system_.isValid() && sources_.isValid());
        for (const QString& sub : album::workfiles::subFolders())
            ASSERT_TRUE(QDir().mkpath(system_.filePath("qorvix_1/") + sub));
        env_.emplace("ALBUMSTUDIO_SYSTEM_DIR", system_.path());
        folder_ = sources_.filePath("album");
        ASSERT_TRUE(QDir().mkpath(folder_));
        makeSources(folder_);
        const album::StartupOutcome started = album::PrepareWorkFolder(state_, {});
        ASSERT_TRUE(started.ok) << started.message.toStdString();
        hold_ = started.hold;
    }

    static void makeSources(const QString& folder) {
        // Made once per test program and copied: the template and the outro
        // take the movie maker a few seconds.
        static QTemporaryDir made;
        static bool ready = false;
        if (!ready) {
            moviemaker::EffectsDesign design;
            design.name = QStringLiteral("t");
            design.totalFrames = 50;
            design.groupPhotoCounts = {2};
            design.groupEndFrames = {50};
            const QString red = albumtest::writePhoto(made.filePath("red.jpg"), QSize(400, 300), Qt::red, Qt::red);
            const QString blue =
                albumtest::writePhoto(made.filePath("blue.jpg"), QSize(300, 400), Qt::blue, Qt::yellow);
            ASSERT_TRUE(moviemaker::PackTemplate(design, {red, blue}, QString(), made.filePath("t.avi")));
            QImage background(352, 288, QImage::Format_RGB32);
            background.fill(Qt::gray);
            ASSERT_TRUE(
                moviemaker::PackOutro({QStringLiteral("outro"), 0, 30}, background, made.filePath("outro.mpg")));
            mcltest::makeTone(made.filePath("song.wav"), 2.0);
            writeFile(made.filePath("song.lrc"), "[00:00.50]第一句\n[00:01.20]第二句\n");
            QProcess ffmpeg;
            ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=green:s=352x288:r=25:d=1", "-c:v",
                                    "mpeg1video", "-f", "mpeg", "-y", made.filePath("intro.mpg")});
            ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
            ready = true;
        }
        for (const QString& name : QDir(made.path()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(made.filePath(name), folder + u'/' + name));
    }

    // The album of every choice, its sources in `folder`.
    static AlbumDocument fullDocument(const QString& folder) {
        const auto at = [&folder](const char* name) { return folder + u'/' + QString::fromUtf8(name); };
        AlbumDocument document;
        document.templateFile = at("t.avi");
        AlbumDocument::Photo red{at("red.jpg"), album::CropRowFor(at("red.jpg"))};
        AlbumDocument::Photo blue{at("blue.jpg"), album::CropRowFor(at("blue.jpg"))};
        // The second photo cropped by hand: a box of its own.
        blue.crop.x = QStringLiteral("-30");
        blue.crop.y = QStringLiteral("10");
        blue.crop.width = QStringLiteral("400");
        blue.crop.height = QStringLiteral("460");
        document.photos = {red, blue, red};
        document.songs = {{at("song.wav"), QString()}, {at("song.wav"), at("song.lrc")}};
        document.lyricStyle.align = QStringLiteral("left");
        document.lyricStyle.color = QStringLiteral("0xFF00FF");
        document.lyricStyle.bold = QStringLiteral("true");
        document.lyricStyle.size = QStringLiteral("30");
        document.syncMode = album::SyncPhotoLength;
        document.pace = QStringLiteral("3.5");
        document.intro = at("intro.mpg");
        document.outro = at("outro.mpg");
        document.outroText1 = QStringLiteral("谢谢观看\n再见 100% & +");
        document.outroText2 = QString();
        document.title = QStringLiteral("我们的夏天\n2012");
        document.subtitle = QStringLiteral("青岛 & 一家四口");
        document.tvStandard = QStringLiteral("NTSC");
        document.pictureClarity = album::ClarityHigh;
        document.discAspect = album::AspectWide;
        document.outputFormat = QStringLiteral("DVD");
        return document;
    }

    QTemporaryDir system_;
    QTemporaryDir sources_;
    QString folder_;
    std::optional<testing_support::ScopedEnv> env_;
    album::AlbumState state_;
    std::shared_ptr<pm::WorkFolderLock> hold_;
};

TEST_F(AlbumFileTest, EveryChoiceIsWrittenReadAndRebuiltAsItWas) {
    const AlbumDocument document = fullDocument(folder_);
    const QString file = folder_ + QStringLiteral("/我的相册.pmalbum");
    ASSERT_TRUE(album::SaveAlbumFile(file, document));
    auto read = album::LoadAlbumFile(file);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_TRUE(*read == document);

    const album::RebuildReport report = album::RebuildAlbum(state_, *read);
    EXPECT_TRUE(report.complete()) << report.message().toStdString();
    // The album rebuilt holds every choice again, the outro texts in the work
    // folder included.
    EXPECT_TRUE(album::DocumentOfAlbum(state_) == document);
    ASSERT_EQ(state_.photos.size(), 3);
    ASSERT_EQ(state_.lyrics.size(), 2);
    EXPECT_TRUE(state_.lyrics[0].path.isEmpty()) << "the first song has no lyrics";
    EXPECT_EQ(state_.lyrics[1].path, folder_ + QStringLiteral("/song.lrc"));
    EXPECT_GT(state_.introFrames, 20);
    EXPECT_TRUE(album::HasValidOutro(state_));
    EXPECT_EQ(state_.music[0].duration, QStringLiteral("00:02"));
    EXPECT_EQ(state_.discAspect, album::AspectWide);

    // Seconds per photo are written as a number, a named pace by its name,
    // and the template's own timing not at all (as older files have it).
    EXPECT_TRUE(testing_support::readFile(file).contains("\"pace\": 3.5"));
    EXPECT_EQ(state_.pace, QStringLiteral("3.5"));
    for (const QString& pace : {album::PaceSlow, album::PaceTemplate}) {
        AlbumDocument paced = document;
        paced.pace = pace;
        ASSERT_TRUE(album::SaveAlbumFile(file + QStringLiteral(".pace"), paced));
        const QByteArray written = testing_support::readFile(file + QStringLiteral(".pace"));
        EXPECT_EQ(written.contains("\"pace\": \"slow\""), pace == album::PaceSlow);
        EXPECT_EQ(written.contains("\"pace\""), pace == album::PaceSlow);
        auto again = album::LoadAlbumFile(file + QStringLiteral(".pace"));
        ASSERT_TRUE(again.ok()) << again.error().toStdString();
        EXPECT_EQ(again->pace, pace);
        QFile::remove(file + QStringLiteral(".pace"));
    }

    // The 16:9 frames are kept under their own names.
    for (const QString& clarity : {album::ClarityHd720, album::ClarityHd1080}) {
        AlbumDocument wide = document;
        wide.pictureClarity = clarity;
        ASSERT_TRUE(album::SaveAlbumFile(file + QStringLiteral(".wide"), wide));
        auto again = album::LoadAlbumFile(file + QStringLiteral(".wide"));
        ASSERT_TRUE(again.ok()) << again.error().toStdString();
        EXPECT_EQ(again->pictureClarity, clarity);
        QFile::remove(file + QStringLiteral(".wide"));
    }

    // The cropped photo's work file is drawn from its source by its crop row,
    // as the crop editor draws it.
    album::AlbumState editor = state_;
    auto upright = album::LoadCropSource(editor, 1);
    ASSERT_TRUE(upright.ok());
    const QString rebuilt = state_.workDir + album::workfiles::photoFile(2);
    const QImage fromRebuild(rebuilt);
    ASSERT_TRUE(album::SaveCrop(editor, 1, *upright, album::PlacementOf(state_, 1), Qt::white));
    EXPECT_EQ(fromRebuild, QImage(rebuilt));
    EXPECT_NE(QImage(state_.workDir + album::workfiles::photoFile(1)), fromRebuild);
}

// The folder holding the album file and its sources moves: every source is
// found where it now lies. A source outside the folder is found at its
// absolute path.
TEST_F(AlbumFileTest, AMovedFolderFindsItsSourcesAndOthersByTheirFullPath) {
    AlbumDocument document = fullDocument(folder_);
    QTemporaryDir elsewhere;
    const QString outside = albumtest::writePhoto(elsewhere.filePath("outside.jpg"));
    document.photos.append({outside, album::CropRowFor(outside)});
    ASSERT_TRUE(album::SaveAlbumFile(folder_ + QStringLiteral("/a.pmalbum"), document));
    const QString moved = sources_.filePath("moved/deeper");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).absolutePath()));
    ASSERT_TRUE(QDir().rename(folder_, moved));

    auto read = album::LoadAlbumFile(moved + QStringLiteral("/a.pmalbum"));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    AlbumDocument expected = fullDocument(moved);
    expected.photos.append({outside, album::CropRowFor(outside)});
    EXPECT_TRUE(*read == expected);
    const album::RebuildReport report = album::RebuildAlbum(state_, *read);
    EXPECT_TRUE(report.complete()) << report.message().toStdString();
    EXPECT_EQ(state_.photos.size(), 4);
}

// The largest crop box a file may hold still draws its photo.
TEST_F(AlbumFileTest, TheLargestCropBoxAllowedStillDrawsThePhoto) {
    AlbumDocument document;
    const QString photo = folder_ + QStringLiteral("/red.jpg");
    AlbumDocument::Photo huge{photo, album::CropRowFor(photo)};
    huge.crop.x = huge.crop.y = QStringLiteral("-20000");
    huge.crop.width = huge.crop.height = QStringLiteral("20000");
    document.photos = {huge};
    ASSERT_TRUE(album::SaveAlbumFile(folder_ + QStringLiteral("/a.pmalbum"), document));
    auto read = album::LoadAlbumFile(folder_ + QStringLiteral("/a.pmalbum"));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const album::RebuildReport report = album::RebuildAlbum(state_, *read);
    EXPECT_TRUE(report.complete()) << report.message().toStdString();
    EXPECT_EQ(QImage(state_.workDir + album::workfiles::photoFile(1)).size(), album::kAlbumPicture);
}

// One row per kind of source that is gone when the album is opened: it is
// named, and everything else of the album is rebuilt.
struct MissingCase {
    const char* name;
    const char* file;
    // What the album still holds without it.
    void (*without)(AlbumDocument& document);
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingSources : public AlbumFileTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingSources, AreNamedInOneMessageAndTheRestOpens) {
    const MissingCase& c = GetParam();
    const AlbumDocument document = fullDocument(folder_);
    const QString file = folder_ + QStringLiteral("/a.pmalbum");
    ASSERT_TRUE(album::SaveAlbumFile(file, document));
    const QString gone = folder_ + u'/' + QString::fromUtf8(c.file);
    ASSERT_TRUE(QFile::remove(gone));

    auto read = album::LoadAlbumFile(file);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const album::RebuildReport report = album::RebuildAlbum(state_, *read);
    // Named once, however many rows name it.
    EXPECT_EQ(report.missing.size() >= 1 ? report.missing.first() : QString(), gone);
    EXPECT_TRUE(report.unusable.isEmpty()) << report.message().toStdString();
    EXPECT_TRUE(report.failure.isEmpty());
    EXPECT_TRUE(report.message().contains(gone)) << report.message().toStdString();
    EXPECT_EQ(testing_support::EnglishLeftover(report.message().remove(gone)), QString());

    AlbumDocument expected = document;
    c.without(expected);
    EXPECT_TRUE(album::DocumentOfAlbum(state_) == expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MissingSources,
    ::testing::Values(MissingCase{"Photo", "blue.jpg", [](AlbumDocument& d) { d.photos.removeAt(1); }},
                      MissingCase{"Song", "song.wav",
                                  [](AlbumDocument& d) {
                                      d.songs.clear();
                                      d.syncMode = album::SyncPhotoLength;
                                  }},
                      MissingCase{"Lyric", "song.lrc", [](AlbumDocument& d) { d.songs[1].lyrics.clear(); }},
                      MissingCase{"Intro", "intro.mpg", [](AlbumDocument& d) { d.intro.clear(); }},
                      MissingCase{"Outro", "outro.mpg",
                                  [](AlbumDocument& d) {
                                      d.outro.clear();
                                      d.outroText1.clear();
                                      d.outroText2.clear();
                                  }},
                      MissingCase{"Template", "t.avi", [](AlbumDocument& d) { d.templateFile.clear(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A music-length album whose songs are all gone lasts one pass of the
// template, and says so.
TEST_F(AlbumFileTest, AMusicLengthAlbumWithoutItsSongsFallsBackToTheTemplatesLength) {
    AlbumDocument document = fullDocument(folder_);
    document.syncMode = album::SyncMusicLength;
    ASSERT_TRUE(QFile::remove(folder_ + QStringLiteral("/song.wav")));
    const album::RebuildReport report = album::RebuildAlbum(state_, document);
    EXPECT_TRUE(report.syncModeDropped);
    EXPECT_EQ(state_.syncMode, album::SyncTemplateLength);
    EXPECT_TRUE(report.message().contains(QStringLiteral("音乐随模板长度同步"))) << report.message().toStdString();
}

// One row per kind of file that is no album file of ours: each is refused
// with a message in Chinese that says what is wrong, and reading changes
// nothing.
struct BadCase {
    const char* name;
    QByteArray bytes;
    const char* says;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadAlbumFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadAlbumFiles, AreRefusedWithAClearMessage) {
    const BadCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath("bad.pmalbum");
    writeFile(file, c.bytes);
    auto read = album::LoadAlbumFile(file);
    ASSERT_FALSE(read.ok());
    const QString message = read.error();
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
    EXPECT_EQ(testing_support::EnglishLeftover(QString(message).remove(file)), QString()) << message.toStdString();
    EXPECT_EQ(testing_support::readFile(file), c.bytes) << "reading changes nothing";
}

QByteArray good(const QByteArray& fields) {
    return "{\"format\":\"pelmaro-album\",\"version\":1" + (fields.isEmpty() ? QByteArray() : "," + fields) + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadAlbumFiles,
    ::testing::Values(
        BadCase{"Empty", "", "不是相册文件"},
        BadCase{"Truncated", good("\"photos\":[{\"file\":{\"absolute\":\"/p.jpg\"}}]").left(60), "不完整"},
        BadCase{"BinaryGarbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "不是相册文件"},
        BadCase{"NotOurs", "{\"format\":\"something-else\",\"version\":1}", "不是本程序的相册文件"},
        BadCase{"AnArray", "[1,2,3]", "不是本程序的相册文件"},
        BadCase{"NewerVersion", "{\"format\":\"pelmaro-album\",\"version\":2}", "较新版本"},
        BadCase{"VersionAsText", "{\"format\":\"pelmaro-album\",\"version\":\"1\"}", "版本号不对"},
        BadCase{"PhotosNotAList", good("\"photos\":{\"a\":1}"), "\"photos\""},
        BadCase{"PhotoWithoutFile", good("\"photos\":[{\"crop\":null}]"), "\"photos[0]\""},
        BadCase{"RelativeAbsolutePath", good("\"template\":{\"absolute\":\"t.avi\"}"), "\"template.absolute\""},
        BadCase{"NulInPath", good("\"intro\":{\"relative\":\"a\\u0000b\"}"), "\"intro.relative\""},
        BadCase{"HugeCrop", good("\"photos\":[{\"file\":{\"absolute\":\"/p.jpg\"},\"crop\":{\"x\":20001}}]"),
                "\"photos[0].crop.x\""},
        BadCase{"ZeroWidthCrop",
                good("\"photos\":[{\"file\":{\"absolute\":\"/p.jpg\"},\"crop\":{\"x\":0,\"y\":0,\"width\":0,"
                     "\"height\":5}}]"),
                "\"photos[0].crop.width\""},
        BadCase{"UnknownSync", good("\"sync\":\"forever\""), "\"sync\""},
        BadCase{"UnknownPace", good("\"pace\":\"slowest\""), "\"pace\""},
        BadCase{"PaceSecondsAsText", good("\"pace\":\"5\""), "\"pace\""},
        BadCase{"PaceTooFast", good("\"pace\":0.1"), "\"pace\""},
        BadCase{"PaceNotANameOrNumber", good("\"pace\":[6]"), "\"pace\""},
        BadCase{"UnknownTv", good("\"output\":{\"tv\":\"secam\"}"), "\"output.tv\""},
        BadCase{"UnknownFormat", good("\"output\":{\"format\":\"mkv\"}"), "\"output.format\""},
        BadCase{"UnknownAspect", good("\"output\":{\"aspect\":\"21:9\"}"), "\"output.aspect\""},
        BadCase{"ColourNotOffered", good("\"lyricStyle\":{\"color\":\"0x123456\"}"), "\"lyricStyle.color\""},
        // Text sent to the movies as a variable value: only the offered ones.
        BadCase{"ScriptInAlignment", good("\"lyricStyle\":{\"align\":\"left&LRC_x=9\"}"), "\"lyricStyle.align\""},
        BadCase{"SizeOutOfRange", good("\"lyricStyle\":{\"size\":5000}"), "\"lyricStyle.size\""},
        BadCase{"TooLongOutroText",
                good("\"outro\":{\"absolute\":\"/o.mpg\",\"text1\":\"" + QByteArray(5000, 'x') + "\"}"),
                "\"outro.text1\""},
        BadCase{"TitleNotText", good("\"titles\":{\"title\":12}"), "\"titles.title\""},
        BadCase{"TooLongSubtitle", good("\"titles\":{\"subtitle\":\"" + QByteArray(5000, 'x') + "\"}"),
                "\"titles.subtitle\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlbumFileReading, AFileThatIsNotThereOrTooLargeIsRefused) {
    QTemporaryDir dir;
    auto missing = album::LoadAlbumFile(dir.filePath("none.pmalbum"));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains(dir.filePath("none.pmalbum")));
    auto folder = album::LoadAlbumFile(dir.path());
    EXPECT_FALSE(folder.ok());
    // A sparse file far larger than any album: refused before it is read.
    const QString huge = dir.filePath("huge.pmalbum");
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(album::kAlbumFileMaxBytes + 1));
    file.close();
    auto large = album::LoadAlbumFile(huge);
    ASSERT_FALSE(large.ok());
    EXPECT_TRUE(large.error().contains(QStringLiteral("太大"))) << large.error().toStdString();
}

// Saving replaces the file whole through a temporary file beside it; a save
// that cannot be made leaves the earlier file as it was.
TEST(AlbumFileSaving, ReplacesTheFileWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.pmalbum");
    AlbumDocument first;
    first.tvStandard = QStringLiteral("NTSC");
    ASSERT_TRUE(album::SaveAlbumFile(file, first));
    AlbumDocument second;
    second.photos.append({dir.filePath("p.jpg"), album::CropRowFor(dir.filePath("p.jpg"))});
    ASSERT_TRUE(album::SaveAlbumFile(file, second));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.pmalbum"});
    auto read = album::LoadAlbumFile(file);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(*read == second);

    // The target is a folder: the save fails, names it, and the folder and
    // the album beside it stay.
    const QString folder = dir.filePath("taken.pmalbum");
    ASSERT_TRUE(QDir().mkpath(folder));
    const pm::Status refused = album::SaveAlbumFile(folder, first);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(folder)) << refused.error().toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(*album::LoadAlbumFile(file) == second);
}

TEST(RecoveryFile, LiesInTheUsersStateFolderOutsideTheWorkFolder) {
    QTemporaryDir state;
    {
        testing_support::ScopedEnv env("XDG_STATE_HOME", state.path());
        EXPECT_EQ(album::RecoveryFilePath(), state.filePath("Pelmaro2012/recovery.pmalbum"));
        EXPECT_FALSE(album::HasRecoveryFile());
        AlbumDocument document;
        document.albumFile = QStringLiteral("/somewhere/a.pmalbum");
        ASSERT_TRUE(album::WriteRecoveryFile(document));
        EXPECT_TRUE(album::HasRecoveryFile());
        auto read = album::LoadAlbumFile(album::RecoveryFilePath());
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read->albumFile, document.albumFile);
        album::RemoveRecoveryFile();
        EXPECT_FALSE(album::HasRecoveryFile());
    }
    testing_support::ScopedEnv unset("XDG_STATE_HOME", QString());
    EXPECT_EQ(album::RecoveryFilePath(),
              QDir::homePath() + QStringLiteral("/.local/state/Pelmaro2012/recovery.pmalbum"));
}

}  // namespace
