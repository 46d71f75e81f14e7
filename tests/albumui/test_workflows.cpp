// The album-side workflows behind the windows, driven without any widget:
// template import, photo import and the choice of preview panel.

#include "photofixtures.h"
#include "photos/importphotos.h"
#include "pm/jpegcodec.h"
#include "preview/previewpanel.h"
#include "shell/workfiles.h"
#include "tempdirs.h"
#include "templates/templateformat.h"
#include "templates/templateimport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace album;
using albumtest::minimalSwf;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Drives the album workflows on a bare AlbumState, with no widgets involved. Each test gets a
// fresh work folder holding every folder that workfiles names, and a separate source folder where
// template and photo files are assembled. A template is written as 4096 filler bytes, then a small
// effects movie, then the trailer that BuildTemplateTrailer returns. The tests call
// ImportTemplate, ImportPhotos and ChoosePreviewPanel and check the state fields and work files
// each one leaves behind.
class WorkflowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both temporary folders must exist; a failed ASSERT here stops the test before any
        // workflow writes into a missing folder.
        ASSERT_TRUE(work_.isValid() && sources_.isValid());
        // The imports write into these sub-folders but do not create them, so every one is made
        // before a test starts.
        for (const QString& sub : workfiles::subFolders()) QDir().mkpath(work_.filePath(sub));
        // work() joins names by plain concatenation, so workDir has to end in a slash.
        state_.workDir = work_.path() + u'/';
    }
    QString work(const QString& name) const { return state_.workDir + name; }
    QString source(const QString& name) const { return sources_.filePath(name); }

    // A template whose effects movie has `frames` frames, after stand-in video bytes.
    QString writeTemplate(const QString& name, const QList<GroupRow>& groups, int frames = 100) {
        const QByteArray video(4096, 'v');
        const QByteArray movie = minimalSwf(frames);
        // The trailer records the video and movie sizes and the group rows, so it describes the
        // file only when the same two buffers come before it in this order.
        auto trailer = templateformat::BuildTemplateTrailer(video.size(), movie.size(), groups);
        EXPECT_TRUE(trailer.ok());
        writeFile(source(name), video + movie + *trailer);
        return source(name);
    }
    // Photos with pictures: each a plain colour JPEG.
    QString writePhoto(const QString& name, const QColor& colour) {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(colour);
        // The pixels are written at JPEG quality 90, so decoding gives colours close to `colour`
        // but not exact ones.
        EXPECT_TRUE(pm::writeJpegFile(image, source(name), 90).ok());
        return source(name);
    }

    QTemporaryDir work_;
    QTemporaryDir sources_;
    AlbumState state_;
};

TEST_F(WorkflowTest, TemplateImportInstallsRefusesOrSaysAlreadyImported) {
    // The second field of each row is its endFrame; the check on groups[1] below reads the 100
    // from the second row.
    const QList<GroupRow> groups{{1, 50, 2}, {2, 100, 3}};
    const QString good = writeTemplate("good.avi", groups);
    // Any value other than PAL is set here so the import has to rewrite it.
    state_.tvStandard = QStringLiteral("SECAM");

    const TemplateImportOutcome installed = ImportTemplate(state_, good);
    ASSERT_TRUE(installed.installed) << installed.message.toStdString();
    EXPECT_TRUE(HasValidTemplate(state_));
    EXPECT_EQ(state_.templateFile, good);
    EXPECT_EQ(state_.groups.size(), 2);
    EXPECT_EQ(state_.groups[1].endFrame, 100);
    EXPECT_EQ(state_.tvStandard, "NTSC") << "anything but PAL becomes NTSC";
    // The copy switch is only observed through this field: after an install it names copy "2".
    EXPECT_EQ(state_.effectsMovieCopy, "2") << "the other copy is loaded next";
    // Both movie copies must hold exactly the movie bytes cut out of the template, which shows
    // that the trailer's offsets were applied correctly.
    EXPECT_EQ(readFile(work("zhzp/zhzp1.swf")), minimalSwf(100));
    EXPECT_EQ(readFile(work("zhzp/zhzp2.swf")), minimalSwf(100));
    EXPECT_TRUE(IsTemplateInForce(state_, good));

    struct Refusal {
        const char* name;
        QByteArray bytes;
        const char* messageStart;
    };
    // One file is 1999 bytes long, which the row calls too short for a trailer. The other has the
    // template's 4096 video bytes followed by 2000 blanks, so the tail is long enough but is not a
    // trailer.
    const Refusal refusals[] = {
        {"too short for a trailer", QByteArray(1999, 't'), "导入的模板不是有效的"},
        {"not ours", QByteArray(4096, 'v') + QByteArray(2000, ' '), "导入的模板不是有效的"},
    };
    for (const Refusal& r : refusals) {
        writeFile(source("bad.avi"), r.bytes);
        const TemplateImportOutcome refused = ImportTemplate(state_, source("bad.avi"));
        EXPECT_FALSE(refused.installed) << r.name;
        EXPECT_TRUE(refused.message.startsWith(QString::fromUtf8(r.messageStart))) << r.name;
        // A refused import must leave templateFile, the group rows and effectsMovieCopy exactly as
        // the earlier install set them.
        EXPECT_EQ(state_.templateFile, good) << r.name << ": the earlier template stays";
        EXPECT_EQ(state_.groups.size(), 2) << r.name;
        EXPECT_EQ(state_.effectsMovieCopy, "2") << r.name << ": no copy switch";
    }

    // Movie copies that cannot be written: the album keeps its template.
    const QString other = writeTemplate("other.avi", {{1, 40, 1}}, 40);
    // Putting a plain file where the zhzp folder was makes writing the movie copies fail after the
    // new template has already been read and accepted.
    QDir(work("zhzp")).removeRecursively();
    writeFile(work("zhzp"), "a file where the folder should be");
    const TemplateImportOutcome unwritable = ImportTemplate(state_, other);
    EXPECT_FALSE(unwritable.installed);
    EXPECT_TRUE(unwritable.message.startsWith("模板导入失败: ")) << unwritable.message.toStdString();
    // The failure is reported with its own message prefix, and templateFile still names the
    // earlier template.
    EXPECT_EQ(state_.templateFile, good);
}

// Checks that the first batch of pictures is dealt starting from photo 1, whatever photoCursor
// says.
TEST_F(WorkflowTest, TemplateImportDealsTheFirstBatchFromPhotoOne) {
    // Each photo work file holds distinct text, so every picture file shows which photo was copied
    // into it.
    for (int n = 1; n <= 3; ++n) writeFile(work(workfiles::photoFile(n)), "photo " + QByteArray::number(n));
    state_.photos = {{"a", "/a.jpg"}, {"b", "/b.jpg"}, {"c", "/c.jpg"}};
    state_.photoCursor = 2;
    ASSERT_TRUE(ImportTemplate(state_, writeTemplate("t.avi", {{1, 50, 4}})).installed);
    const QByteArray expected[] = {"photo 1", "photo 2", "photo 3", "photo 1"};
    // The single group deals four picture files from three photos, giving photos 1, 2, 3 and then
    // 1 again. The deal wraps after the last photo and ignores photoCursor = 2.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(readFile(work(workfiles::pictureFile(k))), expected[k - 1]) << "picture file " << k;
}

TEST_F(WorkflowTest, PhotoImportAppendsRowsRendersAndListsTheUnreadable) {
    state_.photos = {{"earlier", "/earlier.jpg"}};
    // The earlier photo has a matching crop row, so both lists start with one entry, and the new
    // rows must be appended after it.
    state_.crops = {{"earlier", "/earlier.jpg", "", "-120", "-120", "708", "771"}};
    writeFile(source("broken.jpg"), "not a picture");
    const QStringList files{writePhoto("red.jpg", Qt::red), source("broken.jpg"), writePhoto("blue.jpg", Qt::blue)};

    QList<int> listedRows;
    QList<int> progress;
    int pumps = 0;
    PhotoImportSteps steps;
    // The pump, listed and rendered callbacks record the order in which ImportPhotos calls them.
    steps.pump = [&] { ++pumps; };
    steps.listed = [&](int row, const QString& path) {
        listedRows << row;
        // Rows are 0-based and row 0 is the earlier photo. The new files therefore arrive as rows
        // 1 to 3, and each row is already in state_.photos when it is announced.
        EXPECT_EQ(state_.photos.size(), row + 1) << "the rows exist when they are announced";
        EXPECT_EQ(path, files[row - 1]);
    };
    steps.rendered = [&](int done) { progress << done; };
    const ImportProblems problems = ImportPhotos(state_, files, sources_.path(), Qt::white, steps);

    // The broken file is reported as unreadable but still receives a row: four rows in total, with
    // the rendered count reaching 3.
    EXPECT_EQ(problems.unreadable, QStringList{source("broken.jpg")});
    EXPECT_TRUE(problems.incomplete.isEmpty());
    ASSERT_EQ(state_.photos.size(), 4);
    ASSERT_EQ(state_.crops.size(), 4);
    EXPECT_EQ(state_.photos[1].name, "red");
    EXPECT_EQ(state_.photos[3].sourcePath, source("blue.jpg"));
    EXPECT_EQ(listedRows, (QList<int>{1, 2, 3}));
    // Progress counts every file, including the unreadable one.
    EXPECT_EQ(progress, (QList<int>{1, 2, 3}));
    EXPECT_EQ(pumps, 4) << "before each photo and once at the end";
    // Rows and work files stay aligned: photo n is "zpyjj/zpyjjn.jpg", the
    // unreadable one holds the generic picture.
    for (int n = 2; n <= 4; ++n) EXPECT_TRUE(pm::decodeJpegFile(work(workfiles::photoFile(n))).ok()) << n;
    // The red photo is row 1 and so is written to photoFile(2). Its centre pixel must still be
    // strongly red after JPEG encoding.
    const QImage red = *pm::decodeJpegFile(work(workfiles::photoFile(2)));
    EXPECT_GT(qRed(red.pixel(red.width() / 2, red.height() / 2)), 200);
    // photoFile(1) was never created in this test, so its absence shows the import wrote only
    // files for the new rows.
    EXPECT_FALSE(QFile::exists(work(workfiles::photoFile(1)))) << "earlier photos are not rendered again";
}

// The choice of panel depends on whether templateSignature equals ExpectedSignature() exactly and
// whether any photos exist.
TEST(PreviewPanelChoice, FollowsTemplateAndPhotos) {
    AlbumState state;
    EXPECT_EQ(ChoosePreviewPanel(state), PreviewPanel::Welcome);
    state.photos = {{"a", "/a.jpg"}};
    EXPECT_EQ(ChoosePreviewPanel(state), PreviewPanel::Welcome) << "photos without a template";
    state.templateSignature = templateformat::ExpectedSignature();
    EXPECT_EQ(ChoosePreviewPanel(state), PreviewPanel::Effects);
    state.photos.clear();
    // With a valid signature and no photos, the panel falls back to BackgroundVideo rather than
    // Welcome.
    EXPECT_EQ(ChoosePreviewPanel(state), PreviewPanel::BackgroundVideo);
    state.templateSignature = templateformat::ExpectedSignature() + u' ';
    EXPECT_EQ(ChoosePreviewPanel(state), PreviewPanel::Welcome) << "a signature that differs is no template";
}

}  // namespace
