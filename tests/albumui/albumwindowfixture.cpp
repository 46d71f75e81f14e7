/*
 * Sets up the album maker's windows for each UI test. SetUp points the system-folder, state and
 * config environment variables at a fresh temporary folder. It builds qorvix_1 there with every
 * work sub-folder and the shipped movies, then installs the scripted file chooser. startUp
 * constructs and shows the windows and waits until the main window reports it has started. The
 * import helpers queue a chooser answer before clicking, because choose() takes answers from the
 * front of the queue in call order. TearDown destroys the windows before unhooking the chooser, so
 * no window is left holding a backend that is gone.
 */
#include "albumwindowfixture.h"

#include "pm/gbk.h"
#include "shell/workfiles.h"
#include "templates/templateformat.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>

using testing_support::waitUntil;
using testing_support::writeFile;

namespace albumtest {

void AlbumWindowTest::SetUp() {
    ASSERT_TRUE(system_.isValid());
    ASSERT_TRUE(sources_.isValid());
    // SystemDirectory gives this variable priority, so the walk finds qorvix_1 inside the
    // temporary folder.
    env_.emplace("ALBUMSTUDIO_SYSTEM_DIR", system_.path());
    // Each test's own state folder: no recovery file of another test is offered.
    stateEnv_.emplace("XDG_STATE_HOME", system_.filePath("state"));
    // And its own settings: no folder another test chose is remembered.
    configEnv_.emplace("XDG_CONFIG_HOME", system_.filePath("config"));
    // The trailing "/" lets work() add file names directly.
    workDir_ = system_.filePath("qorvix_1") + u'/';
    for (const QString& sub : album::workfiles::subFolders()) ASSERT_TRUE(QDir().mkpath(workDir_ + sub));
    // The shipped movies the windows load; the crop movie reports "wan_cheng"
    // once loaded, as the installed one does.
    for (const QString& movie : album::workfiles::shippedMovies()) writeFile(workDir_ + movie, minimalSwf(2));
    for (int copy : {1, 2})
        writeFile(workDir_ + album::workfiles::cropMovieCopy(copy), minimalSwf(2, "wan_cheng", {1252, 1416}));
    // The backend is set for the whole process, so it must be cleared in TearDown before chooser_
    // is destroyed.
    album::setFileChooserBackend(&chooser_);
}

void AlbumWindowTest::TearDown() {
    // The windows go first, while the environment and temporary folders, which are destroyed after
    // TearDown, still exist.
    windows_.reset();
    album::setFileChooserBackend(nullptr);
}

bool AlbumWindowTest::startUp() {
    windows_ = std::make_unique<AlbumWindows>();
    main_ = windows_->mainWindow();
    main_->show();
    // waitUntil keeps polling until started() is true or it gives up; a false result is what the
    // caller's check reports.
    return waitUntil([&] { return main_->started(); });
}

QString AlbumWindowTest::writeTemplateWithTrailer(const QString& name, const QByteArray& trailer) {
    const QString path = sources_.filePath(name);
    // The movie sits after the same 4096-byte lead that writeTemplate uses by default, and the
    // given trailer follows unchanged.
    writeFile(path, QByteArray(4096, 'v') + minimalSwf(100) + trailer);
    return path;
}

QString AlbumWindowTest::writeTemplate(const QString& name, const QList<album::GroupRow>& groups, int frames,
                                       const QByteArray& video, const QByteArray& effectsMovie) {
    const QByteArray movie = effectsMovie.isEmpty() ? minimalSwf(frames) : effectsMovie;
    // The trailer records the two byte sizes and the group table. A failure is recorded, but the
    // file is still written with whatever trailer value there is.
    auto trailer = album::templateformat::BuildTemplateTrailer(video.size(), movie.size(), groups);
    EXPECT_TRUE(trailer.ok()) << trailer.error().toStdString();
    const QString path = sources_.filePath(name);
    // The file layout is the video bytes, then the movie, then the trailer.
    writeFile(path, video + movie + *trailer);
    return path;
}

QByteArray AlbumWindowTest::playableVideo() {
    const QString path = sources_.filePath("background.avi");
    QProcess ffmpeg;
    // lavfi's colour source makes a blue 64 x 48 picture at 25 frames a second for 2 seconds,
    // encoded as MPEG-4; "-y" overwrites an earlier file.
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", "color=c=blue:s=64x48:r=25:d=2", "-c:v", "mpeg4", "-y", path});
    // After 30 seconds the wait gives up. The failure is recorded but not fatal, and the bytes
    // read below may then be empty.
    EXPECT_TRUE(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0) << "ffmpeg could not make a video";
    return testing_support::readFile(path);
}

void AlbumWindowTest::importTemplate(const QString& path) {
    chooser_.answers << QStringList{path};
    main_->suiButton7->click();
}

void AlbumWindowTest::importPhotos(const QStringList& paths) {
    chooser_.answers << paths;
    main_->suiButton4->click();
}

QStringList AlbumWindowTest::makePhotos(int count, int first) {
    QStringList paths;
    // The hue moves 40 degrees per photo, wrapping at 360, so nine photos in a row all differ: p1
    // gets hue 40, p9 hue 0. The right half is always black.
    for (int i = first; i < first + count; ++i)
        paths << writePhoto(sources_.filePath(QStringLiteral("p%1.jpg").arg(i)), QSize(400, 300),
                            QColor::fromHsv((i * 40) % 360, 200, 200), Qt::black);
    return paths;
}

}  // namespace albumtest
