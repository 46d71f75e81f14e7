#include "pm/photorender.h"

#include "heifdecode.h"
#include "pm/jpegcodec.h"
#include "pm/systemerror.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pm {

QSize fitInto(const QSize& picture, const QSize& box) {
    if (picture.isEmpty() || box.isEmpty()) return {};
    QSize fitted = picture.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

namespace {

// Pictures larger than this are refused rather than allocated: 200 megapixels,
// far above any camera or phone photo (the JPEG decoder holds the same limit).
constexpr qint64 kMaxPixels = 200ll * 1000 * 1000;

bool looksLikeJpeg(const QByteArray& bytes) {
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}

// The size a picture is scaled to for `box` and `fit`.
QSize sizeFor(const QSize& picture, const QSize& box, Fit fit) {
    const QSize size = fitInto(picture, box);
    if (fit == Fit::ShrinkOnly && size.width() > picture.width()) return picture;
    return size;
}

// Scales an upright picture to fit `box`; an error for one without pixels.
Result<QImage> fitted(QImage picture, const QSize& box, Fit fit) {
    const QSize size = sizeFor(picture.size(), box, fit);
    if (size.isEmpty()) return makeError(QStringLiteral("图片里没有像素"));
    if (picture.size() != size) picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

Result<RenderedPhoto> renderJpeg(const QByteArray& bytes, const QSize& box, Fit fit) {
    auto stored = jpegSize(bytes);
    if (!stored) return makeError(stored.error());
    const int orientation = exifOrientation(bytes);
    const bool turned = orientation >= 5;
    const QSize upright = turned ? stored->transposed() : *stored;
    const QSize size = sizeFor(upright, box, fit);
    if (size.isEmpty()) return makeError(QStringLiteral("图片里没有像素"));
    // Decode no smaller than the fitted size, measured in the stored direction.
    const QSize needed = turned ? size.transposed() : size;
    DecodeNotes notes;
    auto decoded = decodeJpeg(bytes, DecodeOptions{needed.width(), needed.height()}, &notes);
    if (!decoded) return makeError(decoded.error());
    auto image = fitted(applyExifOrientation(*decoded, orientation), box, fit);
    if (!image) return makeError(image.error());
    return RenderedPhoto{std::move(*image), notes.endedEarly};
}

Result<RenderedPhoto> renderHeif(const QByteArray& bytes, const QSize& box, Fit fit) {
    auto decoded = detail::decodeHeif(bytes, kMaxPixels);
    if (!decoded) return makeError(decoded.error());
    auto image = fitted(std::move(*decoded), box, fit);
    if (!image) return makeError(image.error());
    return RenderedPhoto{std::move(*image), false};
}

// Everything else goes to Qt's image readers, which tell the kind from the
// content (PNG, BMP, GIF, WebP, TIFF, ...). TIFF orientation tags are applied.
Result<RenderedPhoto> renderWithQt(const QByteArray& bytes, const QSize& box, Fit fit) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead()) return makeError(QStringLiteral("不是本软件能读取的图片"));
    const QSize stored = reader.size();
    if (stored.isValid() && qint64(stored.width()) * stored.height() > kMaxPixels)
        return makeError(QStringLiteral("图片太大, 无法读取"));
    QImage picture = reader.read();
    if (picture.isNull()) return makeError(QStringLiteral("图片已损坏, 无法解码 (%1)").arg(reader.errorString()));
    // Indexed and grey pictures are scaled smoothly only in a true-colour format.
    picture =
        picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    auto image = fitted(std::move(picture), box, fit);
    if (!image) return makeError(image.error());
    return RenderedPhoto{std::move(*image), false};
}

}  // namespace

Result<RenderedPhoto> renderPhotoBytes(const QByteArray& bytes, const QSize& box, Fit fit) {
    if (box.isEmpty()) return makeError(QStringLiteral("没有放图片的位置"));
    if (looksLikeJpeg(bytes)) return renderJpeg(bytes, box, fit);
    if (detail::looksLikeHeif(bytes)) return renderHeif(bytes, box, fit);
    return renderWithQt(bytes, box, fit);
}

Result<RenderedPhoto> renderPhoto(const QString& path, const QSize& box, Fit fit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("无法读取文件 %1: %2").arg(path, fileErrorText(file)));
    auto photo = renderPhotoBytes(file.readAll(), box, fit);
    if (!photo) return makeError(QStringLiteral("%1: %2").arg(path, photo.error()));
    return photo;
}

QImage genericPictureIcon(const QSize& size) {
    QImage icon(size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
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
    painter.drawEllipse(QPointF(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.3), side / 12.0,
                        side / 12.0);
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
