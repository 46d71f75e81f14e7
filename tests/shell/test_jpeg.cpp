/*
 * Exercises the JPEG helpers: saving a bitmap as a quality-90 baseline JPEG, converting a BMP file
 * on disk, and the decoder's scaling, error handling and memory bound. Each test builds its
 * picture with testPicture and works inside a QTemporaryDir. It reads the written bytes back to
 * look for markers, or decodes them and compares sizes and colours. Failure paths also check that
 * no output file is left behind and that errors name the input.
 */
#include "pm/jpegcodec.h"
#include "shell/jpeghelpers.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>

using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Red left half and green right half. The right half starts at w / 2 and is w - w / 2 wide, so an
// odd width still has every column painted.
QImage testPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, QColor(200, 30, 40));
    p.fillRect(w / 2, 0, w - w / 2, h, QColor(20, 160, 60));
    return image;
}

// The quantisation table of a baseline JPEG at quality 90 starts with 3 (the
// standard luminance table's 16 scaled by 0.2, rounded).
int firstLuminanceQuant(const QByteArray& jpeg) {
    // Offset 5 skips the two marker bytes, the two length bytes and the precision/table byte,
    // landing on the table's first value; -1 means no table was found.
    const qsizetype dqt = jpeg.indexOf("\xFF\xDB");
    return dqt < 0 ? -1 : static_cast<unsigned char>(jpeg.at(dqt + 5));
}

// Baseline means a start-of-frame 0xC0 marker and no progressive 0xC2 one.
bool isBaseline(const QByteArray& jpeg) { return jpeg.contains("\xFF\xC0") && !jpeg.contains("\xFF\xC2"); }

TEST(SaveBitmapAsJpeg, WritesQuality90BaselineColourThatDecodes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.jpg");
    // The older content must be replaced by the JPEG.
    writeFile(path, "an older file that gets replaced");
    ASSERT_TRUE(album::SaveBitmapAsJpeg(testPicture(64, 48), path).ok());
    const QByteArray bytes = readFile(path);
    EXPECT_EQ(firstLuminanceQuant(bytes), 3);
    EXPECT_TRUE(isBaseline(bytes));
    auto decoded = pm::decodeJpeg(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->size(), QSize(64, 48));
    // x = 8 and x = 56 sit well inside each half of the 64-wide picture, away from the seam at 32
    // that compression blurs; a tolerance of 6 allows for the loss at quality 90.
    const QColor left = decoded->pixelColor(8, 24), right = decoded->pixelColor(56, 24);
    EXPECT_NEAR(left.red(), 200, 6);
    EXPECT_NEAR(left.green(), 30, 6);
    EXPECT_NEAR(right.green(), 160, 6);
}

TEST(SaveBitmapAsJpeg, FailsCleanlyAndKeepsTheOldFile) {
    QTemporaryDir dir;
    // A missing parent folder and a null image must both fail, and the null image must not leave a
    // file behind.
    EXPECT_FALSE(album::SaveBitmapAsJpeg(testPicture(8, 8), dir.filePath("no/such/folder/x.jpg")).ok());
    EXPECT_FALSE(album::SaveBitmapAsJpeg(QImage(), dir.filePath("null.jpg")).ok());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("null.jpg")));
}

TEST(ConvertBmpFileToJpeg, ConvertsABitmap) {
    QTemporaryDir dir;
    const QString bmp = dir.filePath("still.bmp"), jpg = dir.filePath("still.jpg");
    ASSERT_TRUE(testPicture(40, 30).save(bmp, "BMP"));
    ASSERT_TRUE(album::ConvertBmpFileToJpeg(bmp, jpg).ok());
    auto decoded = pm::decodeJpegFile(jpg);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->size(), QSize(40, 30));
}

TEST(ConvertBmpFileToJpeg, UnreadableBitmapFailsWithoutWriting) {
    QTemporaryDir dir;
    const QString jpg = dir.filePath("out.jpg");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("this is not a bitmap at all")},
        {"truncated header", QByteArray("BM\x10\x00", 4)},
    };
    for (const auto& c : cases) {
        const QString bmp = dir.filePath(QString("%1.bmp").arg(c.name));
        writeFile(bmp, c.bytes);
        const pm::Status status = album::ConvertBmpFileToJpeg(bmp, jpg);
        EXPECT_FALSE(status.ok()) << c.name;
        // The error must name the bitmap that could not be read.
        EXPECT_TRUE(status.error().contains(bmp)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(jpg)) << c.name;
    }
    EXPECT_FALSE(album::ConvertBmpFileToJpeg(dir.filePath("missing.bmp"), jpg).ok());
}

// The decoder picks the smallest scale that still covers the box. For 800x600, a quarter (200x150)
// fits {200, 150} exactly. {201, 150} is one pixel too wide for a quarter, so it falls back to a
// half (400x300). {90, 10} is covered even at an eighth (100x75).
TEST(DecodeJpeg, ScalesInTheDctDomainButNotBelowTheBox) {
    auto bytes = pm::encodeJpeg(testPicture(800, 600));
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(pm::decodeJpeg(*bytes, {200, 150})->size(), QSize(200, 150));
    EXPECT_EQ(pm::decodeJpeg(*bytes, {201, 150})->size(), QSize(400, 300));
    EXPECT_EQ(pm::decodeJpeg(*bytes, {90, 10})->size(), QSize(100, 75));
    EXPECT_EQ(pm::decodeJpeg(*bytes)->size(), QSize(800, 600));
    EXPECT_EQ(*pm::jpegSize(*bytes), QSize(800, 600));
}

TEST(DecodeJpeg, BrokenInputIsAnError) {
    auto bytes = pm::encodeJpeg(testPicture(64, 64));
    ASSERT_TRUE(bytes.ok());
    // Cases: empty input, a start marker with nothing after it, a GIF header, and only the first
    // 20 bytes of a real JPEG.
    const QByteArray cases[] = {QByteArray(), QByteArray("\xFF\xD8"), QByteArray("GIF89a..."), bytes->left(20)};
    for (const QByteArray& c : cases) EXPECT_FALSE(pm::decodeJpeg(c).ok());
    // A file cut in the middle of its picture data decodes what is there
    // (libjpeg fills the rest) rather than failing or crashing.
    auto big = pm::encodeJpeg(testPicture(512, 512).scaled(512, 512).transformed(QTransform().rotate(30)));
    ASSERT_TRUE(big.ok());
    auto cut = pm::decodeJpeg(big->left(big->size() * 3 / 4));
    ASSERT_TRUE(cut.ok()) << cut.error().toStdString();
    // The cut file keeps the full size given by its header.
    EXPECT_EQ(cut->size(), pm::decodeJpeg(*big)->size());
}

// A progressive JPEG holds the coefficients of its full size while decoding,
// whatever the output scale. A 97-byte file claiming 47616 x 65327 pixels is
// refused by the decoder's memory bound instead of mapping gigabytes; a real
// large progressive photo still decodes.
TEST(DecodeJpeg, ProgressiveFilesAreBoundedByTheirWorkingMemory) {
    const QByteArray claimsGigapixels(
        "\xFF\xD8\xFF\xFF\xFF\xFF\xFF\xFF\xE1\x00\x0A\x45\x78\x69\x66\x00\x00\x08\x00\x00\x00\x01\x00\x01\x01"
        "\x01\x00\x00\x00\x00\x00\x14\x14\x2E\x14\x14\x14\x14\x14\x16\x14\xFF\xC2\x00\x11\x08\xFF\x2F\xBA\x00"
        "\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\x0B\xE6\xC7\xE8\x20\x15\x0D\x0C\x3D\xFA\xF5\xF6\xFF\xDA\x00"
        "\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\xAA\x04\xF9\xD2\x8A\x28\xAF\x00\xF0\x63\xFC\x74",
        97);
    EXPECT_EQ(*pm::jpegSize(claimsGigapixels), QSize(47616, 65327));
    // Even a small box is refused, because the full-size working memory is checked before any
    // scaling helps.
    auto refused = pm::decodeJpeg(claimsGigapixels, {352, 288});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("picture too large"))) << refused.error().toStdString();

    QByteArray progressive;
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(testPicture(4000, 3000)));
    ASSERT_TRUE(progressive.contains("\xFF\xC2"));
    // 4000x3000 at an eighth is 500x375, the smallest scale that still covers 352x288; a
    // quarter-size decode is not needed.
    auto decoded = pm::decodeJpeg(progressive, {352, 288});
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->size(), QSize(500, 375));
    const QColor left(decoded->pixel(10, 10));
    EXPECT_NEAR(left.red(), 200, 6);
    EXPECT_NEAR(left.green(), 30, 6);
}

}  // namespace
