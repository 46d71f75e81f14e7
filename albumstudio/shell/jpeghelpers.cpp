#include "shell/jpeghelpers.h"

#include "pm/jpegcodec.h"

#include <QCoreApplication>
#include <QImageReader>

namespace album {

pm::Status SaveBitmapAsJpeg(const QImage& bitmap, const QString& path) {
    return pm::writeJpegFile(bitmap, path, pm::kAlbumJpegQuality);
}

pm::Status ConvertBmpFileToJpeg(const QString& bmpPath, const QString& jpegPath) {
    QCoreApplication::processEvents();
    QImageReader reader(bmpPath, "bmp");
    const QImage bitmap = reader.read();
    if (bitmap.isNull())
        return pm::makeError(QStringLiteral("cannot read the bitmap %1: %2").arg(bmpPath, reader.errorString()));
    return SaveBitmapAsJpeg(bitmap, jpegPath);
}

}  // namespace album
