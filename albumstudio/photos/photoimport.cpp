#include "photos/photoimport.h"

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

QImage RenderNormalisedPhoto(const QString& path, const QColor& background, QString* decodeError) {
    QImage canvas(kPhotoCanvas, QImage::Format_RGB32);
    canvas.fill(background);
    QImage picture;
    if (auto rendered = pm::renderPhoto(path, kPhotoBox)) {
        picture = std::move(*rendered);
    } else {
        if (decodeError) *decodeError = rendered.error();
        picture = pm::genericPictureIcon(kPhotoBox);
    }
    // The picture is centred in the image box, which lies at (-120, -120).
    const QPoint inBox((kPhotoBox.width() - picture.width()) / 2, (kPhotoBox.height() - picture.height()) / 2);
    QPainter painter(&canvas);
    painter.drawImage(kPhotoBoxOffset + inBox, picture);
    painter.end();
    return canvas;
}

NormaliseOutcome NormalisePhoto(const QString& workDir, const QString& path, int n, const QColor& background) {
    NormaliseOutcome outcome;
    const QImage canvas = RenderNormalisedPhoto(path, background, &outcome.decodeError);
    outcome.decoded = outcome.decodeError.isEmpty();
    outcome.written = SaveBitmapAsJpeg(canvas, workDir + workfiles::photoFile(n));
    return outcome;
}

PhotoRow PhotoRowFor(const QString& path) {
    return {NameWithoutExtension(QFileInfo(path).fileName()), path};
}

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
