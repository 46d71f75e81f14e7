// The photo renderer on files of every common kind, told apart by content,
// and what photo import makes of them: the stored picture, and the files the
// end-of-import message names as unreadable or incomplete.

#include "photofixtures.h"
#include "photos/photoimport.h"
#include "pm/jpegcodec.h"
#include "pm/photorender.h"
#include "shell/workfiles.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using testing_support::readFile;
using testing_support::writeFile;

namespace {

QString fixture(const char* name) { return QStringLiteral(PHOTO_FIXTURES "/") + QLatin1String(name); }

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }

// A JPEG whose top half is green and bottom half magenta, 256 x 256, with
// enough detail that its data runs through the whole file.
QByteArray halvesJpeg() {
    QImage image(256, 256, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 256, 128, QColor(0, 200, 0));
    painter.fillRect(0, 128, 256, 128, QColor(220, 0, 220));
    for (int i = 0; i < 256; i += 8) painter.fillRect(i, 0, 2, 256, QColor(i, 255 - i, 128));
    painter.end();
    return *pm::encodeJpeg(image);
}

// Every fixture holds the same 64 x 48 picture (left half red, right half
// blue), written by another program in its own format; each is read under a
// ".jpg" name, so only its content can tell the reader what it is. The HEIC
// "turned" file stores it with the file's own 90-degree turn, as phones do.
TEST(PhotoRender, EveryKindIsReadByItsContentWhateverItsName) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize fitted;       // in the 708 x 771 box
        bool redFirstDown;  // red on top (turned upright) rather than on the left
    } cases[] = {
        {"PNG", readFile(fixture("photo.png")), {708, 531}, false},
        {"BMP", readFile(fixture("photo.bmp")), {708, 531}, false},
        {"GIF", readFile(fixture("photo.gif")), {708, 531}, false},
        {"TIFF", readFile(fixture("photo.tif")), {708, 531}, false},
        {"WebP", readFile(fixture("photo.webp")), {708, 531}, false},
        {"HEIC", readFile(fixture("photo.heic")), {708, 531}, false},
        {"HEIC turned by the phone", readFile(fixture("turned.heic")), {578, 771}, true},
        {"JPEG with EXIF orientation 6",
         albumtest::withExifOrientation(albumtest::twoColourJpeg({64, 48}, Qt::red, Qt::blue), 6),
         {578, 771},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = dir.filePath(QStringLiteral("%1.jpg").arg(QLatin1String(c.name)));
        writeFile(path, c.bytes);
        auto photo = pm::renderPhoto(path, {708, 771});
        ASSERT_TRUE(photo.ok()) << photo.error().toStdString();
        EXPECT_FALSE(photo->incomplete);
        const QImage& image = photo->image;
        EXPECT_EQ(image.size(), c.fitted);
        const int w = image.width(), h = image.height();
        const QRgb first = c.redFirstDown ? image.pixel(w / 2, h / 5) : image.pixel(w / 5, h / 2);
        const QRgb second = c.redFirstDown ? image.pixel(w / 2, h * 4 / 5) : image.pixel(w * 4 / 5, h / 2);
        EXPECT_TRUE(isRed(first)) << std::hex << first;
        EXPECT_TRUE(isBlue(second)) << std::hex << second;
    }
}

TEST(PhotoRender, CutJpegKeepsThePartReadAndIsIncomplete) {
    const QByteArray whole = halvesJpeg();
    auto full = pm::renderPhotoBytes(whole, {256, 256});
    ASSERT_TRUE(full.ok());
    EXPECT_FALSE(full->incomplete);

    // Cut two thirds in: the green top half is all there, the end is filled.
    auto cut = pm::renderPhotoBytes(whole.left(whole.size() * 2 / 3), {256, 256});
    ASSERT_TRUE(cut.ok()) << cut.error().toStdString();
    EXPECT_TRUE(cut->incomplete);
    ASSERT_EQ(cut->image.size(), QSize(256, 256));
    for (int y : {10, 60, 120}) EXPECT_EQ(cut->image.pixel(5, y), full->image.pixel(5, y)) << "row " << y;
    EXPECT_NE(cut->image.pixel(5, 250), full->image.pixel(5, 250)) << "the missing end is filled, not invented";
}

TEST(PhotoRender, UndecodableFilesAreErrors) {
    const QByteArray png = readFile(fixture("photo.png"));
    const QByteArray heic = readFile(fixture("photo.heic"));
    const QByteArray webp = readFile(fixture("photo.webp"));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* says = nullptr;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("just some words, no picture")},
        {"JPEG start only", QByteArray("\xFF\xD8\xFF\xE0 this is no photo", 22)},
        {"PNG header only", png.left(24)},
        {"HEIC cut in its boxes", heic.left(heic.size() / 3)},
        {"HEIC with its picture data zeroed", heic.left(heic.size() - 200) + QByteArray(200, '\0')},
        {"WebP header only", webp.left(20)},
        // Declares 64 x 48 pixels; its picture data decodes to 16384 x 12288.
        {"HEIC larger than it declares", readFile(fixture("lying_size.heic")), "图片太大, 无法读取"},
    };
    for (const Case& c : cases) {
        auto photo = pm::renderPhotoBytes(c.bytes, {708, 771});
        EXPECT_FALSE(photo.ok()) << c.name;
        if (!photo.ok()) {
            EXPECT_FALSE(photo.error().isEmpty()) << c.name;
            if (c.says) {
                EXPECT_EQ(photo.error(), QString::fromUtf8(c.says)) << c.name;
            }
        }
    }
}

class PhotoImportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const QString& sub : album::workfiles::subFolders()) QDir().mkpath(dir_.filePath(sub));
        workDir_ = dir_.path() + u'/';
    }
    QImage stored(int n) const { return *pm::decodeJpegFile(workDir_ + album::workfiles::photoFile(n)); }
    QTemporaryDir dir_;
    QString workDir_;
};

TEST_F(PhotoImportFiles, OutcomesNameUnreadableAndIncompletePhotos) {
    const QString png = dir_.filePath("png named.jpg");
    const QString heic = dir_.filePath("phone.heic");
    const QString cut = dir_.filePath("cut.jpg");
    const QString broken = dir_.filePath("broken.jpg");
    writeFile(png, readFile(fixture("photo.png")));
    writeFile(heic, readFile(fixture("turned.heic")));
    const QByteArray whole = halvesJpeg();
    writeFile(cut, whole.left(whole.size() * 2 / 3));
    writeFile(broken, "no picture in here");

    album::ImportProblems problems;
    const QString paths[] = {png, heic, cut, broken};
    for (int i = 0; i < 4; ++i) {
        const album::NormaliseOutcome outcome = album::NormalisePhoto(workDir_, paths[i], i + 1, Qt::white);
        ASSERT_TRUE(outcome.written.ok()) << outcome.written.error().toStdString();
        problems.add(paths[i], outcome);
    }
    EXPECT_EQ(problems.unreadable, QStringList{broken});
    EXPECT_EQ(problems.incomplete, QStringList{cut});
    const QString message = problems.message();
    EXPECT_TRUE(message.contains(QStringLiteral("无法读取")));
    EXPECT_TRUE(message.contains(QStringLiteral("不完整")));
    EXPECT_LT(message.indexOf(broken), message.indexOf(QStringLiteral("不完整"))) << "each file under its own heading";
    EXPECT_GT(message.indexOf(cut), message.indexOf(QStringLiteral("不完整")));
    EXPECT_FALSE(message.contains(png));

    // The PNG fills the image box's width: red left, blue right on the canvas.
    const QImage fromPng = stored(1);
    ASSERT_EQ(fromPng.size(), QSize(468, 531));
    EXPECT_TRUE(isRed(fromPng.pixel(30, 265)));
    EXPECT_TRUE(isBlue(fromPng.pixel(438, 265)));
    // The phone photo is upright: red above, blue below.
    const QImage fromHeic = stored(2);
    EXPECT_TRUE(isRed(fromHeic.pixel(234, 60)));
    EXPECT_TRUE(isBlue(fromHeic.pixel(234, 470)));
    // The cut photo's top (green) was stored.
    EXPECT_GT(QColor(stored(3).pixel(250, 100)).green(), 150);

    EXPECT_TRUE(album::ImportProblems().message().isEmpty());
}

}  // namespace
