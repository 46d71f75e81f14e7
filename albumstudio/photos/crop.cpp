/*
 * Maps a photo's crop placement, an offset and size inside a frame space, between the coordinate
 * systems the crop editor uses, and writes the pictures that follow from it. CropFrame sizes the
 * on-screen frame of a space, and toStage and toPicture convert between that frame and the space.
 * ControlOnStage and PlacementOnStage convert a placement into the crop movie's control rectangle
 * and back. PlacementInSpace and StageFramingIn re-express a placement for another frame shape.
 * SaveCrop writes the pictures and then the placement into state.crops, while MakeStagePicture and
 * EnsureStagePictures build stage pictures from the stored placements.
 */
#include "photos/crop.h"

#include "photos/photoimport.h"
#include "shell/jpeghelpers.h"
#include "shell/workfiles.h"

#include "pm/photorender.h"

#include <QFile>
#include <QPainter>

#include <algorithm>

namespace album {

namespace {

// The frame height that keeps the shape of `space` for `width`.
int frameHeightFor(int width, const QSize& space) {
    // Rounded to the nearest pixel. For example, width 161 in a 400×300 space gives (48300 + 200)
    // / 400 = 121. Requires a non-zero space width.
    return int((qint64(width) * space.height() + space.width() / 2) / space.width());
}

// Frame coordinates (of `space`) to stage coordinates and back, for a frame.
QRectF toStage(const QRect& frame, const QSize& space, const QRectF& picture) {
    // Per-axis scale from space units to frame pixels; toPicture applies the inverse.
    const double sx = double(frame.width()) / space.width();
    const double sy = double(frame.height()) / space.height();
    return QRectF(frame.left() + picture.left() * sx, frame.top() + picture.top() * sy, picture.width() * sx,
                  picture.height() * sy);
}

QRectF toPicture(const QRect& frame, const QSize& space, const QRectF& stage) {
    const double sx = double(space.width()) / frame.width();
    const double sy = double(space.height()) / frame.height();
    return QRectF((stage.left() - frame.left()) * sx, (stage.top() - frame.top()) * sy, stage.width() * sx,
                  stage.height() * sy);
}

// A rectangle of `shape` fitted into `box` keeping its aspect ratio, centred.
QRectF fittedRect(const QSizeF& shape, const QRectF& box) {
    // KeepAspectRatio gives the largest size of that shape that lies inside `box`.
    const QSizeF size = shape.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                  size.width(), size.height());
}

// The smallest rectangle of `shape` that `inner` fits into exactly, with the
// same centre.
QRectF enclosingRect(const QSizeF& shape, const QRectF& inner) {
    // KeepAspectRatioByExpanding gives the smallest size of that shape that covers `inner`.
    QSizeF size = shape.scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(inner.center().x() - size.width() / 2, inner.center().y() - size.height() / 2, size.width(),
                  size.height());
}

// Whole pixels by rounding the edges, so that neighbouring rectangles meet.
QRect roundedEdges(const QRectF& r) {
    // Worked example: 10.4 to 20.6 becomes 10 to 21, width 11, and a neighbour starting at 20.6
    // also starts at 21. Each side is at least 1 pixel.
    const int left = qRound(r.left()), top = qRound(r.top());
    return QRect(left, top, std::max(1, qRound(r.right()) - left), std::max(1, qRound(r.bottom()) - top));
}

}  // namespace

QRect CropFrame(const QSize& stage, const QSize& space) {
    const int widest = stage.width() - 20;
    // Leaves a 10-pixel margin on every side. For a stage of 800×600 and a space of 400×300, 580 ×
    // 400 / 300 truncates to 773. The loop stops because 774 would need height 581, so the frame
    // is 773×580 at (14, 10).
    int width = int(qint64(std::max(0, stage.height() - 20)) * space.width() / space.height());
    while (frameHeightFor(width + 1, space) <= stage.height() - 20) ++width;  // the division may fall one short
    // The 160-pixel floor can give a frame taller than the margin allows; the stage-width cap
    // applies last and wins on a narrow stage.
    width = std::max(width, 160);
    width = std::max(1, std::min(width, widest));
    const int height = std::max(1, frameHeightFor(width, space));
    return QRect(stage.width() / 2 - width / 2, stage.height() / 2 - height / 2, width, height);
}

QSize CropFrameSpace(const AlbumState& state) {
    const QSize shape = state.templatePictureShape;
    if (shape.isEmpty()) return kAlbumPicture;
    return StageFrameSpace(shape);
}

QSize StageFrameSpace(const QSize& shape) {
    // The width stays that of kStageFrameSpace, and the height follows the template's shape,
    // rounded to the nearest pixel.
    return QSize(kStageFrameSpace.width(),
                 int((qint64(kStageFrameSpace.width()) * shape.height() + shape.width() / 2) / shape.width()));
}

CropSliderRanges CropSliders(const QRect& frame, const QRect& control) {
    const QPoint centre = frame.center();
    CropSliderRanges ranges;
    // The control's left and top edges range so that the control always covers the frame's centre.
    ranges.horizontal = {centre.x() - control.width(), centre.x()};
    ranges.vertical = {centre.y() - control.height(), centre.y()};
    // For example, a frame 600 wide lets the control's width range from 200 to 3600.
    ranges.zoom = {std::max(20, frame.width() / 3), std::max(40, frame.width() * 6)};
    return ranges;
}

QRect ZoomAbout(const QRect& control, const QSize& size, const QPoint& centre) {
    if (control.isEmpty()) return QRect(control.topLeft(), size);
    const double kx = double(size.width()) / control.width(), ky = double(size.height()) / control.height();
    // Keeps `centre` fixed while rescaling. For example, with control x 100, width 200, new width
    // 400 and centre x 300, the new left is 300 − 200 × 2 = −100, so the right edge stays at 300.
    return QRect(QPoint(qRound(centre.x() - (centre.x() - control.x()) * kx),
                        qRound(centre.y() - (centre.y() - control.y()) * ky)),
                 size);
}

QString FlipCropMovieName(const QString& current) {
    // Any name other than zpjj1 gives zpjj1, and zpjj1 gives zpjj2, so repeated calls alternate.
    return current != QStringLiteral("zpjj1") ? QStringLiteral("zpjj1") : QStringLiteral("zpjj2");
}

CropPlacement PlacementOf(const AlbumState& state, int row) {
    if (row < 0 || row >= state.crops.size()) return kImportPlacement;
    return PlacementOfRow(state.crops[row]);
}

CropPlacement PlacementOfRow(const CropRow& crop) {
    CropPlacement placement{kPhotoBoxOffset, kPhotoBox};
    bool okX = false, okY = false, okW = false, okH = false;
    const int x = crop.x.toInt(&okX), y = crop.y.toInt(&okY);
    const int w = crop.width.toInt(&okW), h = crop.height.toInt(&okH);
    // Each pair applies only when both of its texts parse, and a size applies only when it is
    // positive. Otherwise the defaults stand.
    if (okX && okY) placement.offset = QPoint(x, y);
    if (okW && okH && w > 0 && h > 0) placement.size = QSize(w, h);
    // "WxH": a frame of another shape than the album picture's.
    const QStringList frame = crop.frame.split(u'x');
    // A frame text such as "640x480" splits into two parts. An empty or malformed text keeps the
    // default space.
    if (frame.size() == 2) {
        bool okFw = false, okFh = false;
        const int fw = frame[0].toInt(&okFw), fh = frame[1].toInt(&okFh);
        if (okFw && okFh && fw > 0 && fh > 0) placement.space = QSize(fw, fh);
    }
    return placement;
}

void StorePlacement(AlbumState& state, int row, const CropPlacement& placement) {
    if (row < 0 || row >= state.crops.size()) return;
    CropRow& crop = state.crops[row];
    crop.x = QString::number(placement.offset.x());
    crop.y = QString::number(placement.offset.y());
    crop.width = QString::number(placement.size.width());
    crop.height = QString::number(placement.size.height());
    // The album picture's space is stored as an empty text, which PlacementOfRow leaves at its
    // default space.
    crop.frame = placement.space == kAlbumPicture
                     ? QString()
                     : QStringLiteral("%1x%2").arg(placement.space.width()).arg(placement.space.height());
}

PhotoFraming StageFramingOf(const CropPlacement& placement) {
    // The import placement frames the whole photo, which the default framing gives.
    if (placement == kImportPlacement) return {};
    return {placement.space, placement.box()};
}

CropPlacement PlacementInSpace(const CropPlacement& placement, const QSize& photo, const QSize& space) {
    // Nothing to convert when the space is unchanged, or when there is no photo or space size to
    // scale with.
    if (placement.space == space || photo.isEmpty() || space.isEmpty()) return placement;
    // The pictures of the album picture's frame show the import framing; any
    // other frame's show the stage pictures' framing.
    const PhotoFraming framing =
        space == kAlbumPicture ? PhotoFraming{placement.space, placement.box()} : StageFramingOf(placement);
    // The photo's rectangle in the new space, with rounded edges, becomes the placement there.
    const QRect box = roundedEdges(FramedPhotoRect(photo, framing, space));
    return {box.topLeft(), box.size(), space};
}

PhotoFraming StageFramingIn(const CropPlacement& placement, const QSize& photo, const QSize& space) {
    if (placement.space == kAlbumPicture || placement.space == space) return StageFramingOf(placement);
    return StageFramingOf(PlacementInSpace(placement, photo, space));
}

pm::Result<QImage> LoadCropSource(const AlbumState& state, int row) {
    // The message numbers photos from 1.
    if (row < 0 || row >= state.photos.size()) return pm::makeError(QStringLiteral("没有第 %1 张照片").arg(row + 1));
    auto photo = pm::renderPhoto(state.photos[row].sourcePath, kCropSourceBox);
    if (!photo) return pm::makeError(photo.error());
    return std::move(photo->image);
}

pm::Status WriteCropMoviePhoto(const QString& workDir, const QImage& upright, const QColor& background) {
    if (upright.isNull()) return pm::makeError(QStringLiteral("没有可以显示的照片"));
    QImage stage(kCropMovieStage, QImage::Format_RGB32);
    // The photo is fitted and centred on a background-filled canvas of the movie's stage size.
    // PlacementOnStage depends on this layout.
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
    if (onPicture.isEmpty() || frame.isEmpty() || placement.space.isEmpty()) return {};
    // The photo's rectangle inside its box is taken into stage coordinates. Because the movie
    // shows the photo fitted in its stage, the stage-shaped rectangle enclosing it is the control.
    const QRectF control = enclosingRect(kCropMovieStage.toSizeF(), toStage(frame, placement.space, QRectF(onPicture)));
    // Sized as the zoom slider sizes it, so that its shape is the stage's.
    const QSize size = CropControlSize(qRound(control.width()));
    return QRect(qRound(control.center().x() - size.width() / 2.0), qRound(control.center().y() - size.height() / 2.0),
                 size.width(), size.height());
}

CropPlacement PlacementOnStage(const QRect& frame, const QSize& photo, const QRect& control,
                               const CropPlacement& stored) {
    // Any empty input leaves the stored placement as it was.
    if (photo.isEmpty() || frame.isEmpty() || control.isEmpty()) return stored;
    // A stage pixel may be more than a picture pixel: reading an untouched
    // placement back could move the photo by one.
    if (control == ControlOnStage(frame, photo, stored)) return stored;
    // The photo lies fitted and centred in the movie's stage as the control
    // shows it, so that rectangle is the photo's box. (The photo's own
    // rectangle, rounded, could lose a pixel of its shape and then fit its box
    // a few pixels smaller.)
    const QRectF shownStage = fittedRect(kCropMovieStage.toSizeF(), QRectF(control));
    // Back from stage pixels to frame-space units, with rounded edges.
    const QRect box = roundedEdges(toPicture(frame, stored.space, shownStage));
    return {box.topLeft(), box.size(), stored.space};
}

pm::Status SaveCrop(AlbumState& state, int row, const QImage& upright, const CropPlacement& placement,
                    const QColor& background) {
    if (row < 0 || row >= state.crops.size()) return pm::makeError(QStringLiteral("没有第 %1 张照片").arg(row + 1));
    if (upright.isNull()) return pm::makeError(QStringLiteral("没有可以保存的照片"));
    const PhotoFraming stageFraming = StageFramingOf(placement);
    // Album-picture placements compose directly from the box; any other frame goes through its
    // stage framing.
    const QImage picture = placement.space == kAlbumPicture
                               ? ComposeAlbumPicture(upright, placement.box(), background)
                               : AlbumPictureOfStageFraming(upright, stageFraming, background);
    // The stage pictures of the shape the loaded template shows; a crop made
    // in the other stage's frame (an album file's) is shown as in the editor.
    const workfiles::PictureShape shape = PictureShapeFor(state.templatePictureShape);
    const PhotoFraming shown = StageFramingIn(placement, upright.size(), StageFrameSpace(StageSizesOf(shape).stage));
    if (pm::Status saved =
            WritePhotoPictures(state.workDir, row + 1, picture, upright, shown, workfiles::PictureDetail::High, shape);
        !saved)
        return saved;
    // Stored only after every picture was written, so a failed write leaves state.crops unchanged.
    StorePlacement(state, row, placement);
    return pm::Status::success();
}

pm::Status MakeStagePicture(const AlbumState& state, int row, workfiles::PictureDetail detail,
                            workfiles::PictureShape shape) {
    if (row < 0 || row >= state.photos.size()) return pm::makeError(QStringLiteral("没有第 %1 张照片").arg(row + 1));
    const CropPlacement placement = PlacementOf(state, row);
    const StagePictureSizes sizes = StageSizesOf(shape);
    // The whole photo needs no more pixels than the picture shows; a framed
    // part is read as the crop editor reads it.
    const QString& source = state.photos[row].sourcePath;
    // A framed placement reads the source at kCropSourceBox, as the editor does, so its
    // coordinates refer to the same image size. An unframed photo is only shrunk to the size the
    // detail level needs.
    auto upright = placement != kImportPlacement
                       ? pm::renderPhoto(source, kCropSourceBox)
                       : pm::renderPhoto(source, detail == workfiles::PictureDetail::High ? sizes.high : sizes.standard,
                                         pm::Fit::ShrinkOnly);
    if (!upright) return pm::makeError(upright.error());
    const PhotoFraming framing = placement == kImportPlacement
                                     ? PhotoFraming{}
                                     : StageFramingIn(placement, upright->image.size(), StageFrameSpace(sizes.stage));
    return WriteStagePicture(state.workDir, row + 1, upright->image, framing, detail, shape);
}

int EnsureStagePictures(const AlbumState& state, workfiles::PictureDetail detail, const std::function<void()>& pump) {
    const workfiles::PictureShape shape = PictureShapeFor(state.templatePictureShape);
    int made = 0;
    for (int row = 0; row < state.photos.size(); ++row) {
        // Files are numbered from 1, and rows whose stage picture already exists are skipped.
        if (QFile::exists(state.workDir + workfiles::stagePhotoFile(row + 1, detail, shape))) continue;
        // Only successes are counted; a failed row is neither counted nor reported, and the pump
        // runs after each attempt.
        if (MakeStagePicture(state, row, detail, shape)) ++made;
        if (pump) pump();
    }
    return made;
}

}  // namespace album
