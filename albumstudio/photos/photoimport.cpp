#include "photos/photoimport.h"

#include "photos/stagepicture.h"
#include "pm/photorender.h"
#include "shell/filenames.h"
#include "shell/jpeghelpers.h"
#include "shell/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QStorageInfo>

namespace album {

QRect PhotoRectIn(const QSize& photo, const QRect& box) {
    const QSize size = pm::fitInto(photo, box.size());
    if (size.isEmpty()) return {};
    return QRect(box.topLeft() + QPoint((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

QImage ComposeAlbumPicture(const QImage& upright, const QRect& box, const QColor& background) {
    QImage canvas(kPhotoCanvas, QImage::Format_RGB32);
    canvas.fill(background);
    const QRect target = PhotoRectIn(upright.size(), box);
    if (target.isEmpty()) return canvas;
    QPainter painter(&canvas);
    if (upright.size() == target.size()) {
        painter.drawImage(target.topLeft(), upright);
    } else if (target.width() <= upright.width()) {
        // Shrinking: QImage's smooth scaling averages areas, where the
        // painter would only sample.
        painter.drawImage(target.topLeft(),
                          upright.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        // Enlarging (a photo zoomed in): the painter scales only the part
        // that lands on the canvas.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, upright);
    }
    painter.end();
    return canvas;
}

RenderedAlbumPicture RenderNormalisedPhoto(const QString& path, const QColor& background) {
    RenderedAlbumPicture result;
    const QRect imageBox(kPhotoBoxOffset, kPhotoBox);
    // Decoded once, as large as the album picture's image box needs; the
    // standard stage picture is smaller. The large stage picture, and the
    // pictures of another stage's shape, are made from the photo when first
    // needed (EnsureStagePictures).
    auto rendered = pm::renderPhoto(path, kPhotoBox);
    if (rendered) {
        result.decoded = true;
        result.incomplete = rendered->incomplete;
        result.upright = std::move(rendered->image);
    } else {
        result.decodeError = rendered.error();
        result.upright = pm::genericPictureIcon(kPhotoBox);
    }
    result.picture = ComposeAlbumPicture(result.upright, imageBox, background);
    return result;
}

NormaliseOutcome NormalisePhoto(const QString& workDir, const QString& path, int n, const QColor& background,
                                workfiles::PictureShape shape) {
    const RenderedAlbumPicture rendered = RenderNormalisedPhoto(path, background);
    NormaliseOutcome outcome;
    outcome.decoded = rendered.decoded;
    outcome.incomplete = rendered.incomplete;
    outcome.decodeError = rendered.decodeError;
    outcome.written = WritePhotoPictures(workDir, n, rendered.picture, rendered.upright, PhotoFraming{},
                                         workfiles::PictureDetail::Standard, shape);
    return outcome;
}

void ImportProblems::add(const QString& chosenPath, const NormaliseOutcome& outcome) {
    if (!outcome.decoded || !outcome.written) unreadable << chosenPath;
    else if (outcome.incomplete) incomplete << chosenPath;
}

QString ImportProblems::message() const {
    QStringList parts;
    if (!unreadable.isEmpty())
        parts << QStringLiteral("以下照片无法读取, 已用默认图片代替:\n%1").arg(unreadable.join(u'\n'));
    if (!incomplete.isEmpty())
        parts << QStringLiteral("以下照片不完整, 已导入能读出的部分:\n%1").arg(incomplete.join(u'\n'));
    return parts.join(QStringLiteral("\n\n"));
}

PhotoRow PhotoRowFor(const QString& path) { return {NameWithoutExtension(QFileInfo(path).fileName()), path}; }

CropRow CropRowFor(const QString& path) {
    return {NameWithoutExtension(QFileInfo(path).fileName()),
            path,
            QString(),
            QString::number(kPhotoBoxOffset.x()),
            QString::number(kPhotoBoxOffset.y()),
            QString::number(kPhotoBox.width()),
            QString::number(kPhotoBox.height())};
}

bool LiesInRootFolder(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QDir::cleanPath(info.absolutePath());
    if (QDir(folder).isRoot()) return true;
    const QStorageInfo storage(folder);
    return storage.isValid() && QDir::cleanPath(storage.rootPath()) == folder;
}

QString RootPhotoCopy(const QString& programDir, const QString& path) {
    int m = 1;
    while (QFileInfo::exists(programDir + u'/' + installfiles::rootPhotoCopy(m))) ++m;
    const QString copy = programDir + u'/' + installfiles::rootPhotoCopy(m);
    // When the copy cannot be made (no "Photo" folder, a read-only install
    // folder) the photo is read from where it is rather than lost.
    return QFile::copy(path, copy) ? copy : path;
}

}  // namespace album
