#include "photos/crop.h"

#include "photos/photoimport.h"
#include "shell/jpeghelpers.h"
#include "shell/workfiles.h"

#include <QFile>
#include <QFileInfo>

namespace album {

QRect CropFrame(const QSize& stage) {
    int width = 160;
    int height = 181;
    while (height < stage.height() - 20) {
        ++width;
        ++height;
    }
    while (width > stage.width() - 20 && width > 1) {
        --width;
        --height;
    }
    return QRect(stage.width() / 2 - width / 2, stage.height() / 2 - height / 2, width, height);
}

SliderRange PanRange(int control, int stage) {
    return {-control, control < stage ? stage : control - stage};
}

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

pm::Status PrepareCropPhoto(const AlbumState& state, int row) {
    if (row < 0 || row >= state.photos.size()) return pm::makeError(QStringLiteral("no photo %1").arg(row + 1));
    const QString source = state.photos[row].sourcePath;
    const QString target = state.workDir + workfiles::CropPhoto;
    if (QFileInfo(source).suffix() == QStringLiteral("BMP") || QFileInfo(source).suffix() == QStringLiteral("bmp"))
        return ConvertBmpFileToJpeg(source, target);
    if (!QFileInfo::exists(source)) return pm::makeError(QStringLiteral("%1 does not exist").arg(source));
    QFile::remove(target);
    if (!QFile::copy(source, target)) return pm::makeError(QStringLiteral("cannot copy %1").arg(source));
    return pm::Status::success();
}

}  // namespace album
