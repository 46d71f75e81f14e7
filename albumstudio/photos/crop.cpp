#include "photos/crop.h"

#include "photos/photoimport.h"
#include "shell/jpeghelpers.h"
#include "shell/workfiles.h"

#include "pm/photorender.h"

#include <QPainter>

#include <algorithm>

namespace album {

namespace {

// The frame height that keeps the album picture's shape for `width`.
int frameHeightFor(int width) {
    return int((qint64(width) * kAlbumPicture.height() + kAlbumPicture.width() / 2) / kAlbumPicture.width());
}

// Album-picture coordinates to stage coordinates and back, for a frame.
QRectF toStage(const QRect& frame, const QRectF& picture) {
    const double sx = double(frame.width()) / kAlbumPicture.width();
    const double sy = double(frame.height()) / kAlbumPicture.height();
    return QRectF(frame.left() + picture.left() * sx, frame.top() + picture.top() * sy, picture.width() * sx,
                  picture.height() * sy);
}

QRectF toPicture(const QRect& frame, const QRectF& stage) {
    const double sx = double(kAlbumPicture.width()) / frame.width();
    const double sy = double(kAlbumPicture.height()) / frame.height();
    return QRectF((stage.left() - frame.left()) * sx, (stage.top() - frame.top()) * sy, stage.width() * sx,
                  stage.height() * sy);
}

// A rectangle of `shape` fitted into `box` keeping its aspect ratio, centred.
QRectF fittedRect(const QSizeF& shape, const QRectF& box) {
    const QSizeF size = shape.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                  size.width(), size.height());
}

// The smallest rectangle of `shape` that `inner` fits into exactly, with the
// same centre.
QRectF enclosingRect(const QSizeF& shape, const QRectF& inner) {
    QSizeF size = shape.scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(inner.center().x() - size.width() / 2, inner.center().y() - size.height() / 2, size.width(),
                  size.height());
}

// Whole pixels by rounding the edges, so that neighbouring rectangles meet.
QRect roundedEdges(const QRectF& r) {
    const int left = qRound(r.left()), top = qRound(r.top());
    return QRect(left, top, std::max(1, qRound(r.right()) - left), std::max(1, qRound(r.bottom()) - top));
}

}  // namespace

QRect CropFrame(const QSize& stage) {
    const int widest = stage.width() - 20;
    int width = int(qint64(std::max(0, stage.height() - 20)) * kAlbumPicture.width() / kAlbumPicture.height());
    while (frameHeightFor(width + 1) <= stage.height() - 20) ++width;  // the division may fall one short
    width = std::max(width, 160);
    width = std::max(1, std::min(width, widest));
    const int height = std::max(1, frameHeightFor(width));
    return QRect(stage.width() / 2 - width / 2, stage.height() / 2 - height / 2, width, height);
}

SliderRange PanRange(int control, int stage) { return {-control, control < stage ? stage : control - stage}; }

QString FlipCropMovieName(const QString& current) {
    return current != QStringLiteral("zpjj1") ? QStringLiteral("zpjj1") : QStringLiteral("zpjj2");
}

CropPlacement PlacementOf(const AlbumState& state, int row) {
    CropPlacement placement{kPhotoBoxOffset, kPhotoBox};
    if (row < 0 || row >= state.crops.size()) return placement;
    const CropRow& crop = state.crops[row];
    bool okX = false, okY = false, okW = false, okH = false;
    const int x = crop.x.toInt(&okX), y = crop.y.toInt(&okY);
    const int w = crop.width.toInt(&okW), h = crop.height.toInt(&okH);
    if (okX && okY) placement.offset = QPoint(x, y);
    if (okW && okH && w > 0 && h > 0) placement.size = QSize(w, h);
    return placement;
}

void StorePlacement(AlbumState& state, int row, const CropPlacement& placement) {
    if (row < 0 || row >= state.crops.size()) return;
    CropRow& crop = state.crops[row];
    crop.x = QString::number(placement.offset.x());
    crop.y = QString::number(placement.offset.y());
    crop.width = QString::number(placement.size.width());
    crop.height = QString::number(placement.size.height());
}

pm::Result<QImage> LoadCropSource(const AlbumState& state, int row) {
    if (row < 0 || row >= state.photos.size()) return pm::makeError(QStringLiteral("没有第 %1 张照片").arg(row + 1));
    auto photo = pm::renderPhoto(state.photos[row].sourcePath, kCropSourceBox);
    if (!photo) return pm::makeError(photo.error());
    return std::move(photo->image);
}

pm::Status WriteCropMoviePhoto(const QString& workDir, const QImage& upright, const QColor& background) {
    if (upright.isNull()) return pm::makeError(QStringLiteral("没有可以显示的照片"));
    QImage stage(kCropMovieStage, QImage::Format_RGB32);
    stage.fill(background);
    QPainter painter(&stage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedRect(upright.size(), QRectF(QPointF(0, 0), kCropMovieStage.toSizeF())), upright);
    painter.end();
    return SaveBitmapAsJpeg(stage, workDir + workfiles::CropPhoto);
}

pm::Status PrepareCropPhoto(const AlbumState& state, int row, const QColor& background) {
    auto upright = LoadCropSource(state, row);
    if (!upright) return pm::makeError(upright.error());
    return WriteCropMoviePhoto(state.workDir, *upright, background);
}

QSize CropControlSize(int width) {
    width = std::max(1, width);
    const qint64 height =
        (qint64(width) * kCropMovieStage.height() + kCropMovieStage.width() / 2) / kCropMovieStage.width();
    return QSize(width, int(std::max<qint64>(1, height)));
}

QRect ControlOnStage(const QRect& frame, const QSize& photo, const CropPlacement& placement) {
    const QRect onPicture = PhotoRectIn(photo, placement.box());
    if (onPicture.isEmpty() || frame.isEmpty()) return {};
    const QRectF control = enclosingRect(kCropMovieStage.toSizeF(), toStage(frame, QRectF(onPicture)));
    // Sized as the zoom slider sizes it, so that its shape is the stage's.
    const QSize size = CropControlSize(qRound(control.width()));
    return QRect(qRound(control.center().x() - size.width() / 2.0), qRound(control.center().y() - size.height() / 2.0),
                 size.width(), size.height());
}

CropPlacement PlacementOnStage(const QRect& frame, const QSize& photo, const QRect& control,
                               const CropPlacement& stored) {
    if (photo.isEmpty() || frame.isEmpty() || control.isEmpty()) return stored;
    // A stage pixel may be more than a picture pixel: reading an untouched
    // placement back could move the photo by one.
    if (control == ControlOnStage(frame, photo, stored)) return stored;
    // The photo lies fitted and centred in the movie's stage as the control
    // shows it, so that rectangle is the photo's box. (The photo's own
    // rectangle, rounded, could lose a pixel of its shape and then fit its box
    // a few pixels smaller.)
    const QRectF shownStage = fittedRect(kCropMovieStage.toSizeF(), QRectF(control));
    const QRect box = roundedEdges(toPicture(frame, shownStage));
    return {box.topLeft(), box.size()};
}

pm::Status SaveCrop(AlbumState& state, int row, const QImage& upright, const CropPlacement& placement,
                    const QColor& background) {
    if (row < 0 || row >= state.crops.size()) return pm::makeError(QStringLiteral("没有第 %1 张照片").arg(row + 1));
    if (upright.isNull()) return pm::makeError(QStringLiteral("没有可以保存的照片"));
    const QImage picture = ComposeAlbumPicture(upright, placement.box(), background);
    if (pm::Status saved = SaveBitmapAsJpeg(picture, state.workDir + workfiles::photoFile(row + 1)); !saved)
        return saved;
    StorePlacement(state, row, placement);
    return pm::Status::success();
}

}  // namespace album
