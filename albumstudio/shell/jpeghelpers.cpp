/*
 * Writes album JPEGs through pm::writeJpegFile with the album quality constant. BMP input is
 * decoded by a QImageReader held to the "bmp" format, whose error text goes into the returned
 * error.
 */
#include "shell/jpeghelpers.h"

#include "pm/jpegcodec.h"

#include <QImageReader>

namespace album {

pm::Status SaveBitmapAsJpeg(const QImage& bitmap, const QString& path) {
    return pm::writeJpegFile(bitmap, path, pm::kAlbumJpegQuality);
}

pm::Status ConvertBmpFileToJpeg(const QString& bmpPath, const QString& jpegPath, const std::function<void()>& pump) {
    // The pump runs before the read, even when the read then fails.
    if (pump) pump();
    QImageReader reader(bmpPath, "bmp");
    const QImage bitmap = reader.read();
    if (bitmap.isNull())
        return pm::makeError(QStringLiteral("无法读取图片 %1 (%2)").arg(bmpPath, reader.errorString()));
    return SaveBitmapAsJpeg(bitmap, jpegPath);
}

}  // namespace album
