// The crop editor's arithmetic and file work, without its window: the frame
// keeps the album picture's shape, the photo is placed under it so that it
// shows the stored framing, and what the frame shows is what is saved.

#include "photofixtures.h"
#include "photos/crop.h"
#include "photos/photoimport.h"
#include "pm/jpegcodec.h"
#include "shell/workfiles.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>

using namespace album;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

TEST(CropFrame, KeepsTheAlbumPictureShapeAsTheStageGrows) {
    struct {
        QSize stage;
        QRect frame;
    } cases[] = {
        {{700, 600}, {95, 10, 511, 580}},     // height limits: 580 high
        {{1900, 1000}, {518, 10, 864, 980}},  // a large screen: still 468 : 531
        {{400, 900}, {10, 235, 380, 431}},    // tall stage: width limits
        {{700, 150}, {270, -16, 160, 182}},   // low stage: never narrower than 160
        {{170, 150}, {10, -10, 150, 170}},    // unless the stage is narrower than 180
    };
    for (const auto& c : cases) EXPECT_EQ(CropFrame(c.stage), c.frame) << c.stage.width() << "x" << c.stage.height();
    // On every stage the frame has the picture's shape to the pixel, and is
    // the largest that fits.
    for (int w = 200; w <= 2000; w += 37) {
        for (int h = 220; h <= 1400; h += 41) {
            const QRect frame = CropFrame({w, h});
            ASSERT_LE(std::abs(frame.height() * 468 - frame.width() * 531), 468 / 2 + 1) << w << "x" << h;
            ASSERT_LE(frame.width(), w - 20);
            if (frame.width() > 160) {
                ASSERT_LE(frame.height(), h - 20);
                ASSERT_TRUE(frame.width() == w - 20 || std::lround((frame.width() + 1) * 531.0 / 468) > h - 20)
                    << w << "x" << h << ": one pixel wider would still fit";
            }
        }
    }
}

// Placing a photo by its framing and reading the framing back: untouched it
// is the framing it had, exactly, on every stage and for photos of every
// shape; moved by some stage pixels, the photo moves as far on the album
// picture, to within a stage pixel.
TEST(CropPlacement, FramingSurvivesPlacementAndReadBack) {
    const QSize photos[] = {{4000, 3000}, {3000, 4000}, {2400, 800}, {600, 2400}, {1000, 1000}, {1416, 566}};
    const CropPlacement placements[] = {kImportPlacement, {{-300, -41}, {1103, 827}}, {{37, 12}, {200, 150}}};
    for (int w = 300; w <= 2000; w += 53) {
        for (int h = 260; h <= 1300; h += 47) {
            const QRect frame = CropFrame({w, h});
            // One stage pixel in picture pixels, plus the rounding to whole
            // pixels on the way there and back.
            const double stagePixel = 468.0 / frame.width();
            const double tolerance = 1.5 + stagePixel;
            for (const QSize& photo : photos) {
                for (const CropPlacement& placement : placements) {
                    const QRect control = ControlOnStage(frame, photo, placement);
                    const QSizeF shown =
                        kCropMovieStage.toSizeF().scaled(control.size().toSizeF(), Qt::KeepAspectRatio);
                    ASSERT_LE(std::max(control.width() - shown.width(), control.height() - shown.height()), 1.0)
                        << "the control has the movie stage's shape, to the pixel";
                    ASSERT_EQ(PlacementOnStage(frame, photo, control, placement), placement);

                    const QRect before = PhotoRectIn(photo, placement.box());
                    const QRect after =
                        PhotoRectIn(photo, PlacementOnStage(frame, photo, control.translated(7, -5), placement).box());
                    ASSERT_LE(std::abs(after.left() - before.left() - 7 * stagePixel), tolerance)
                        << "stage " << w << "x" << h << ", photo " << photo.width() << "x" << photo.height();
                    ASSERT_LE(std::abs(after.top() - before.top() + 5 * stagePixel), tolerance);
                    ASSERT_LE(std::abs(after.width() - before.width()), tolerance)
                        << "stage " << w << "x" << h << ", photo " << photo.width() << "x" << photo.height() << " box "
                        << placement.size.width() << " " << before.width() << "x" << before.height() << " -> "
                        << after.width() << "x" << after.height();
                }
            }
        }
    }
}

// A camera photo stored sideways (EXIF orientation 6) with smooth colour
// changes and a few sharp shapes, 1600 x 1200 as stored.
QByteArray cameraPhoto() {
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient across(0, 0, 1600, 1200);
    across.setColorAt(0, QColor(230, 40, 30));
    across.setColorAt(1, QColor(20, 60, 220));
    painter.fillRect(image.rect(), across);
    QRadialGradient spot(1100, 400, 260);
    spot.setColorAt(0, QColor(250, 240, 80));
    spot.setColorAt(1, QColor(250, 240, 80, 0));
    painter.fillRect(image.rect(), spot);
    painter.fillRect(200, 200, 300, 500, QColor(30, 160, 60));
    painter.setBrush(QColor(250, 250, 250));
    painter.drawEllipse(QPoint(800, 900), 180, 140);
    painter.end();
    return albumtest::withExifOrientation(*pm::encodeJpeg(image, 95), 6);
}

// The mean difference per colour channel between two pictures of one size.
double meanDifference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

class CropFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const QString& sub : workfiles::subFolders()) QDir().mkpath(dir_.filePath(sub));
        state_.workDir = dir_.path() + u'/';
    }
    // Imports `bytes` as the next photo, as photo import does.
    void importPhoto(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        writeFile(path, bytes);
        state_.photos.append(PhotoRowFor(path));
        state_.crops.append(CropRowFor(path));
        ASSERT_TRUE(NormalisePhoto(state_.workDir, path, int(state_.photos.size()), Qt::white).written.ok());
    }
    QImage stored(int row) const { return *pm::decodeJpegFile(state_.workDir + workfiles::photoFile(row + 1)); }
    // What the frame shows with the control at `control`: the crop movie's
    // picture drawn as the control shows its stage (whole, keeping its shape,
    // centred) on the white stage, the frame's inside scaled to the album
    // picture's size.
    QImage frameView(const QRect& frame, const QRect& control) const {
        const QImage moviePicture = *pm::decodeJpegFile(state_.workDir + workfiles::CropPhoto);
        QImage stage(frame.right() + 600, frame.bottom() + 600, QImage::Format_RGB32);
        stage.fill(Qt::white);
        const QSizeF shown = kCropMovieStage.toSizeF().scaled(control.size().toSizeF(), Qt::KeepAspectRatio);
        const QRectF target(control.left() + (control.width() - shown.width()) / 2,
                            control.top() + (control.height() - shown.height()) / 2, shown.width(), shown.height());
        QPainter painter(&stage);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, moviePicture);
        painter.end();
        return stage.copy(frame).scaled(kAlbumPicture, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QTemporaryDir dir_;
    AlbumState state_;
};

TEST_F(CropFiles, CropMoviePhotoIsUprightOnTheMovieStage) {
    importPhoto("camera.jpg", cameraPhoto());
    importPhoto("broken.jpg", "no photo here");
    ASSERT_TRUE(PrepareCropPhoto(state_, 0).ok());
    const QImage shown = *pm::decodeJpegFile(state_.workDir + workfiles::CropPhoto);
    ASSERT_EQ(shown.size(), kCropMovieStage);
    // Upright the photo is 1200 x 1600: fitted to 1062 x 1416, white bands
    // left and right; the stored picture's red top-left corner is now at the
    // top right.
    EXPECT_GT(QColor(shown.pixel(40, 700)).lightness(), 250);
    EXPECT_GT(QColor(shown.pixel(1210, 700)).lightness(), 250);
    EXPECT_GT(QColor(shown.pixel(1140, 20)).red(), 180);
    EXPECT_LT(QColor(shown.pixel(1140, 20)).blue(), 90);
    // A source that cannot be read is an error and leaves the shown picture.
    const QByteArray before = readFile(state_.workDir + workfiles::CropPhoto);
    EXPECT_FALSE(PrepareCropPhoto(state_, 1).ok());
    EXPECT_FALSE(PrepareCropPhoto(state_, 2).ok());
    EXPECT_EQ(readFile(state_.workDir + workfiles::CropPhoto), before);
}

// The editor's actions, as the window does them: load (place the control by
// the row), then move or zoom the control, then save what the frame shows.
TEST_F(CropFiles, WhatTheFrameShowsIsWhatIsSaved) {
    importPhoto("camera.jpg", cameraPhoto());
    importPhoto("other.jpg", albumtest::twoColourJpeg({800, 600}, Qt::green, Qt::magenta));
    const QImage imported = stored(0);
    const QImage otherImported = stored(1);
    const QRect frame = CropFrame({1000 - 3 - 220 - 12, 700 - 35 - 20});
    auto upright = LoadCropSource(state_, 0);
    ASSERT_TRUE(upright.ok()) << upright.error().toStdString();
    ASSERT_EQ(upright->size(), QSize(1800, 2400)) << "upright, fitted to the crop source box";
    ASSERT_TRUE(WriteCropMoviePhoto(state_.workDir, *upright, Qt::white).ok());

    const QRect loaded = ControlOnStage(frame, upright->size(), PlacementOf(state_, 0));
    const QRect zoomed(frame.left() - 90, frame.top() - 260, CropControlSize(1100).width(),
                       CropControlSize(1100).height());
    const QRect square(frame.left() + 40, frame.top() + 30, 300, 300);  // a control of any shape
    struct Case {
        const char* name;
        QRect control;
    } cases[] = {{"saved without change", loaded}, {"zoomed in and moved", zoomed}, {"zoomed out", square}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CropPlacement placement = PlacementOnStage(frame, upright->size(), c.control, kImportPlacement);
        ASSERT_TRUE(SaveCrop(state_, 0, *upright, placement, Qt::white).ok());
        EXPECT_EQ(PlacementOf(state_, 0), placement) << "the row records the framing";
        EXPECT_LT(meanDifference(stored(0), frameView(frame, c.control)), 2.0);
    }
    // Saving without a change stores the imported picture, within JPEG loss.
    ASSERT_TRUE(
        SaveCrop(state_, 0, *upright, PlacementOnStage(frame, upright->size(), loaded, kImportPlacement), Qt::white)
            .ok());
    EXPECT_LT(meanDifference(stored(0), imported), 1.0);
    // Clearing stores the import framing again, and the row says so.
    ASSERT_TRUE(SaveCrop(state_, 0, *upright, kImportPlacement, Qt::white).ok());
    EXPECT_LT(meanDifference(stored(0), imported), 1.0);
    EXPECT_EQ(QStringList({state_.crops[0].x, state_.crops[0].y, state_.crops[0].width, state_.crops[0].height}),
              QStringList({"-120", "-120", "708", "771"}));
    EXPECT_LT(meanDifference(stored(1), otherImported), 0.01) << "the other photo untouched";
}

TEST_F(CropFiles, AFailedSaveChangesNothing) {
    importPhoto("camera.jpg", cameraPhoto());
    auto upright = LoadCropSource(state_, 0);
    ASSERT_TRUE(upright.ok());
    const QByteArray before = readFile(state_.workDir + workfiles::photoFile(1));
    const CropRow row = state_.crops[0];
    const CropPlacement moved{{-10, -10}, {500, 600}};
    EXPECT_FALSE(SaveCrop(state_, 1, *upright, moved, Qt::white).ok()) << "no such row";
    EXPECT_FALSE(SaveCrop(state_, 0, QImage(), moved, Qt::white).ok()) << "no photo";
    QDir(state_.workDir).rename("zpyjj", "gone");
    EXPECT_FALSE(SaveCrop(state_, 0, *upright, moved, Qt::white).ok()) << "folder missing";
    QDir(state_.workDir).rename("gone", "zpyjj");
    EXPECT_EQ(readFile(state_.workDir + workfiles::photoFile(1)), before);
    EXPECT_EQ(state_.crops[0].x, row.x);
    EXPECT_EQ(state_.crops[0].width, row.width);
}

}  // namespace
