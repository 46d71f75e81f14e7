// The content the build makes for the install folder (the album_content
// target, in ALBUM_BINARY_DIR "/content"): templates and outro templates read
// back and decoded as videos, songs, lyrics and photos. And the installation
// step laying all of it out for a user.

#include "movies.h"
#include "pm/gbk.h"
#include "pm/inifile.h"
#include "pm/jpegcodec.h"
#include "samples.h"
#include "setup.h"
#include "shell/workfiles.h"
#include "tempdirs.h"
#include "templates/templateformat.h"
#include "templates/templateimport.h"
#include "templates/templatestill.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tf = album::templateformat;
namespace inst = album::installfiles;

namespace {

const QString kContent = QStringLiteral(ALBUM_BINARY_DIR "/content");

// What FFmpeg reports decoding the whole file ("" when it decodes cleanly).
QString decodeProblems(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    if (!p.waitForFinished(120000)) return QStringLiteral("ffmpeg did not finish");
    const QString out = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput()).trimmed();
    if (p.exitCode() != 0 && out.isEmpty()) return QStringLiteral("ffmpeg failed");
    return out;
}

QString probe(const QString& path, const QString& entries) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "v:0", "-show_entries", entries, "-of", "default=nw=1:nk=1", path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(Content, TemplatesReadBackAndPlay) {
    // Every design, then its wide version.
    const auto designs = moviemaker::InstalledDesigns();
    ASSERT_GE(designs.size(), 10u);
    ASSERT_EQ(designs.size(), 2 * moviemaker::StandardDesigns().size());
    const std::size_t standard = designs.size() / 2;
    for (std::size_t i = 0; i < standard; ++i) {
        EXPECT_EQ(designs[standard + i].name, designs[i].name + QStringLiteral(" 宽屏"));
        EXPECT_EQ(QSize(designs[standard + i].stageWidth, designs[standard + i].stageHeight), QSize(512, 288));
    }
    for (std::size_t i = 0; i < designs.size(); ++i) {
        const moviemaker::EffectsDesign& d = designs[i];
        const QString path = i == 0 ? kContent + "/" + inst::SampleTemplate
                                    : kContent + "/" + inst::TemplatesFolder + "/" + d.name + ".avi";
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFile::exists(path)) << "build the album_content target first";
        auto info = tf::ReadTemplateFile(path);
        ASSERT_TRUE(info) << info.error().toStdString();
        EXPECT_EQ(info->signature, tf::ExpectedSignature());
        const moviemaker::EffectsMovie movie = moviemaker::BuildEffectsMovie(d);
        ASSERT_EQ(info->groups.size(), movie.groups.size());
        for (qsizetype g = 0; g < movie.groups.size(); ++g) {
            EXPECT_EQ(info->groups[g].first, movie.groups[g].first);
            EXPECT_EQ(info->groups[g].endFrame, movie.groups[g].endFrame);
            EXPECT_EQ(info->groups[g].photoCount, movie.groups[g].photoCount);
        }
        auto bytes = tf::ReadEffectsMovie(path, *info);
        ASSERT_TRUE(bytes);
        EXPECT_TRUE(*bytes == movie.swf) << "the effects movie byte for byte";
        // The album reads the shape of the pictures it shows from the movie.
        const QSize stage(d.stageWidth, d.stageHeight);
        EXPECT_EQ(album::PictureShapeOf(*bytes), stage);
        EXPECT_EQ(info->movieOffset + info->movieLength + tf::TrailerBytes, info->fileSize);

        // The whole file is a video that decodes without a complaint.
        EXPECT_EQ(decodeProblems(path), QString());
        EXPECT_EQ(probe(path, "stream=codec_name"), "mpeg4");
        EXPECT_EQ(probe(path, "stream=width,height"), QStringLiteral("%1\n%2").arg(stage.width()).arg(stage.height()));

        // Its contact sheet beside it, which the template chooser shows: the
        // design's frames, small enough for the chooser to show at once.
        const QString sheet = QFileInfo(path).path() + "/" + d.name + ".png";
        EXPECT_EQ(album::TemplateStillBeside(path), sheet);
        const QImage image(sheet);
        ASSERT_FALSE(image.isNull()) << "a contact sheet beside the template";
        EXPECT_LE(image.width(), 1000);
        EXPECT_LE(image.height(), 700);
        EXPECT_GE(image.width(), 3 * d.stageWidth / 2) << "three frames a row";
    }
}

TEST(Content, OutroTemplatesReadBackAndPlay) {
    for (const moviemaker::OutroDesign& d : moviemaker::StandardOutros()) {
        const QString path = kContent + "/" + inst::OutroTemplatesFolder + "/" + d.name + ".mpg";
        SCOPED_TRACE(path.toStdString());
        auto info = tf::ReadOutroFile(path);
        ASSERT_TRUE(info) << info.error().toStdString();
        EXPECT_TRUE(info->valid());
        EXPECT_EQ(info->frameCount, d.totalFrames);
        auto bytes = tf::ReadOutroMovie(path, *info);
        ASSERT_TRUE(bytes);
        const QByteArray movie = moviemaker::BuildOutroMovie(d);
        EXPECT_TRUE(bytes->startsWith(movie)) << "the outro movie from q_s on";
        EXPECT_EQ(bytes->size(), movie.size() + tf::OutroTrailerBytes);
        EXPECT_EQ(decodeProblems(path), QString());
        EXPECT_EQ(probe(path, "stream=codec_name"), "mpeg1video");
    }
}

TEST(Content, SongsLyricsAndPhotos) {
    int mp3 = 0, wav = 0;
    for (const moviemaker::SongDesign& song : moviemaker::StandardSongs()) {
        const QString file = kContent + "/" + inst::SongsFolder + "/" + song.name + (song.mp3 ? ".mp3" : ".wav");
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        (song.mp3 ? mp3 : wav)++;
        EXPECT_EQ(decodeProblems(file), QString());

        // The lyrics: in their encoding, timed within the song.
        const QByteArray lyric =
            testing_support::readFile(kContent + "/" + inst::LyricsFolder + "/" + song.name + ".lrc");
        EXPECT_EQ(pm::isValidUtf8(lyric), !song.lyricsInGbk);
        const QString text = pm::decodeUtf8OrGbk(lyric);
        EXPECT_TRUE(text.contains(song.lyrics.front().second));
        const QString last = text.trimmed().section('\n', -1);
        const int seconds = last.mid(1, 2).toInt() * 60 + last.mid(4, 2).toInt();
        EXPECT_LT(seconds, moviemaker::SongSeconds(song));
    }
    EXPECT_GE(mp3, 1);
    EXPECT_GE(wav, 1);

    // Photos of several shapes; one stored turned with EXIF orientation 6.
    QSet<QString> shapes;
    int oriented = 0;
    QDirIterator it(kContent + "/" + inst::SamplePhotosFolder, {"*.jpg"}, QDir::Files);
    while (it.hasNext()) {
        const QByteArray bytes = testing_support::readFile(it.next());
        auto size = pm::jpegSize(bytes);
        ASSERT_TRUE(size);
        shapes.insert(QString::number(size->width() * 100 / size->height()));
        if (bytes.contains(QByteArray::fromHex("120103000100000006000000"))) {
            ++oriented;
            EXPECT_GT(size->width(), size->height()) << "stored on its side, upright once turned";
        }
    }
    EXPECT_GE(shapes.size(), 4);
    EXPECT_EQ(oriented, 1);
}

// The orientation tag is the only thing that turns the picture upright: the
// stored pixels are the upright picture turned a quarter anticlockwise.
TEST(Content, OrientedPhotoStoresTurnedPixels) {
    QImage upright(40, 60, QImage::Format_RGB32);
    upright.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) upright.setPixel(x, y, qRgb(255, 0, 0));  // red along the top
    auto jpeg = moviemaker::JpegWithOrientation6(upright);
    ASSERT_TRUE(jpeg);
    auto stored = pm::decodeJpeg(*jpeg);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), QSize(60, 40));
    // Turned anticlockwise, the top edge lies along the left side.
    EXPECT_GT(qRed(stored->pixel(2, 20)), 200);
    EXPECT_LT(qGreen(stored->pixel(2, 20)), 80);
    EXPECT_GT(qGreen(stored->pixel(57, 20)), 200);
}

TEST(Install, LaysOutTheInstallFolderWorkFolderAndShortcuts) {
    QTemporaryDir temp;
    const QString install = temp.filePath(QStringLiteral("安装/Pelmaro"));
    const QString home = temp.filePath("home");
    const QString system = temp.filePath("system");
    QDir().mkpath(home);
    // A folder numbered 1 without "zpyjj" is not a work folder: the rule
    // passes on to number 2, which does not exist and is created.
    QDir().mkpath(system + "/qorvix_1");

    const auto runInstall = [&]() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ALBUMSTUDIO_INSTALL_DIR", install);
        env.insert("ALBUMSTUDIO_SYSTEM_DIR", system);
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/data");
        env.remove("XDG_CONFIG_HOME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start("bash", {QStringLiteral(ALBUM_SOURCE_DIR "/scripts/install.sh"), QStringLiteral(ALBUM_BINARY_DIR)});
        EXPECT_TRUE(p.waitForFinished(300000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(runInstall(), install);

    // The install folder.
    for (const char* program : {"Pelmaro2012", "albumremover", "albumstudio-setup"})
        EXPECT_TRUE(QFileInfo(install + "/" + program).isExecutable()) << program;
    EXPECT_TRUE(tf::ReadTemplateFile(install + "/" + inst::SampleTemplate));
    const QStringList templates = QDir(install + "/" + inst::TemplatesFolder).entryList({"*.avi"});
    EXPECT_GE(templates.size(), 9) << "ten designs, the sample template among them";
    for (const QString& name : templates)
        EXPECT_FALSE(
            QImage(install + "/" + inst::TemplatesFolder + "/" + QFileInfo(name).completeBaseName() + ".png").isNull())
            << "a contact sheet beside " << name.toStdString();
    EXPECT_FALSE(QImage(QFileInfo(install + "/" + inst::SampleTemplate).path() + "/" +
                        QFileInfo(inst::SampleTemplate).completeBaseName() + ".png")
                     .isNull());
    EXPECT_GE(QDir(install + "/" + inst::OutroTemplatesFolder).entryList({"*.mpg"}).size(), 2);
    EXPECT_GE(QDir(install + "/" + inst::SongsFolder).entryList({"*.mp3"}).size(), 1);
    EXPECT_GE(QDir(install + "/" + inst::SongsFolder).entryList({"*.wav"}).size(), 1);
    EXPECT_GE(QDir(install + "/" + inst::LyricsFolder).entryList({"*.lrc"}).size(), 3);
    EXPECT_GE(QDir(install + "/" + inst::SamplePhotosFolder).entryList({"*.jpg"}).size(), 5);
    EXPECT_TRUE(QFileInfo(install + "/" + inst::RootPhotoCopies).isDir());
    EXPECT_TRUE(QDir(install + "/" + inst::RootPhotoCopies).isEmpty());

    // The work folder: every sub-folder, every shipped movie, azlj.ini.
    const QString work = system + "/qorvix_2/";
    for (const QString& sub : album::workfiles::subFolders())
        EXPECT_TRUE(QFileInfo(work + sub).isDir()) << sub.toStdString();
    for (const QString& movie : album::workfiles::shippedMovies())
        EXPECT_TRUE(testing_support::readFile(work + movie).startsWith("FWS")) << movie.toStdString();
    auto ini = pm::IniFile::fromFile(work + album::workfiles::InstallSettings);
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->readString("azlj", "lj"), install);
    EXPECT_FALSE(pm::isValidUtf8(testing_support::readFile(work + album::workfiles::InstallSettings)))
        << "GBK, as the Chinese install path shows";

    // The shortcuts.
    const QString applications = home + "/data/applications/";
    const QString desktop = QString::fromUtf8(testing_support::readFile(home + "/Desktop/Pelmaro.desktop"));
    EXPECT_TRUE(desktop.contains("Exec=\"" + install + "/Pelmaro2012\"")) << desktop.toStdString();
    EXPECT_TRUE(QFile::exists(applications + "Pelmaro2012.desktop"));
    EXPECT_TRUE(QFile::exists(applications + "Pelmaro2012/Pelmaro2012.desktop"));
    EXPECT_TRUE(QString::fromUtf8(testing_support::readFile(applications + "Pelmaro2012/albumremover.desktop"))
                    .contains(install + "/albumremover"));
    const QString autostart =
        QString::fromUtf8(testing_support::readFile(home + "/.config/autostart/Pelmaro2012.desktop"));
    EXPECT_TRUE(autostart.contains("Hidden=true")) << "installed switched off";

    // Installing again refreshes the same work folder: no third one, a
    // damaged movie is replaced, the user's photos stay.
    QFile::remove(work + album::workfiles::WelcomeMovie);
    testing_support::writeFile(work + album::workfiles::photoFile(1), "photo");
    EXPECT_EQ(runInstall(), install);
    EXPECT_FALSE(QFileInfo::exists(system + "/qorvix_3"));
    EXPECT_TRUE(QFile::exists(work + album::workfiles::WelcomeMovie));
    EXPECT_EQ(testing_support::readFile(work + album::workfiles::photoFile(1)), "photo");
}

TEST(Install, DesktopExecQuoting) {
    // Inside the Exec key's double quotes, `"`, `` ` ``, `$` and `\` take a
    // backslash and `%` is doubled; the string escape then doubles every
    // backslash. A launcher undoing both runs exactly this path.
    const struct {
        const char* path;
        const char* quoted;
    } cases[] = {
        {"/opt/Pelmaro/Pelmaro2012", "\"/opt/Pelmaro/Pelmaro2012\""},
        {"/home/用户/我的 程序/Pelmaro2012", "\"/home/用户/我的 程序/Pelmaro2012\""},
        // Quoted: "/a\"b/\$c/\`d\`/e\\f/100%%", then each backslash doubled.
        {"/a\"b/$c/`d`/e\\f/100%", "\"/a\\\\\"b/\\\\$c/\\\\`d\\\\`/e\\\\\\\\f/100%%\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setup::DesktopExecQuote(QString::fromUtf8(c.path)), QString::fromUtf8(c.quoted)) << c.path;
}
