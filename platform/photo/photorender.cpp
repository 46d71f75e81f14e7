/*
 * Renders a JPEG into a box. Its stored size and EXIF orientation are read first, the upright size
 * is fitted to the box, and the decoder is asked for at least that size in the stored direction.
 * The result is then turned upright and scaled exactly. renderPhoto adds file reading and puts the
 * path before any error, and genericPictureIcon paints a placeholder.
 */
#include "pm/photorender.h"

#include "pm/jpegcodec.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pm {

// Empty when either size is empty. A 4000x3000 picture in a 200x200 box gives 200x150; a 10000x1
// strip truncates to 100x0, which the floor raises to 100x1.
QSize fitInto(const QSize& picture, const QSize& box) {
    if (picture.isEmpty() || box.isEmpty()) return {};
    QSize fitted = picture.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

Result<QImage> renderPhotoBytes(const QByteArray& jpegBytes, const QSize& box) {
    auto stored = jpegSize(jpegBytes);
    if (!stored) return makeError(stored.error());
    const int orientation = exifOrientation(jpegBytes);
    // Orientations 5 to 8 include a quarter turn, so the upright width and height are the stored
    // ones swapped.
    const bool turned = orientation >= 5;
    const QSize upright = turned ? stored->transposed() : *stored;
    const QSize fitted = fitInto(upright, box);
    if (fitted.isEmpty()) return makeError(QStringLiteral("the picture has no pixels"));
    // Decode no smaller than the fitted size, measured in the stored direction.
    const QSize needed = turned ? fitted.transposed() : fitted;
    // Example: stored 4000x3000 with orientation 6 and a 200x200 box gives upright 3000x4000,
    // fitted 150x200, so at least 200x150 is decoded.
    auto decoded = decodeJpeg(jpegBytes, DecodeOptions{needed.width(), needed.height()});
    if (!decoded) return makeError(decoded.error());
    QImage image = applyExifOrientation(*decoded, orientation);
    // The decoder may return more than it was asked for, so this last step brings the picture to
    // exactly the fitted size.
    if (image.size() != fitted)
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

Result<QImage> renderPhoto(const QString& path, const QSize& box) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    auto image = renderPhotoBytes(file.readAll(), box);
    if (!image) return makeError(QStringLiteral("%1: %2").arg(path, image.error()));
    return image;
}

QImage genericPictureIcon(const QSize& size) {
    QImage icon(size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    // A 6x20 box gives side 3, so the icon stays fully transparent.
    const int side = std::min(size.width(), size.height()) / 2;
    if (side < 4) return icon;
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(size.width() / 2.0 - side / 2.0, size.height() / 2.0 - side * 0.4, side, side * 0.8);
    painter.setPen(QPen(QColor(90, 90, 90), std::max(1.0, side / 32.0)));
    painter.setBrush(QColor(235, 240, 245));
    painter.drawRoundedRect(frame, side / 20.0, side / 20.0);
    // A sun and two hills: the usual sign for "a picture".
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 190, 60));
    painter.drawEllipse(QPointF(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.3),
                        side / 12.0, side / 12.0);
    QPainterPath hills;
    hills.moveTo(frame.left(), frame.bottom());
    hills.lineTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.45);
    hills.lineTo(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.75);
    hills.lineTo(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.6);
    hills.lineTo(frame.right(), frame.bottom());
    hills.closeSubpath();
    painter.setBrush(QColor(90, 150, 90));
    painter.drawPath(hills);
    return icon;
}

}  // namespace pm
