#include "photos/stagepicture.h"

#include "photos/photosizes.h"
#include "pm/jpegcodec.h"
#include "pm/systemerror.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace album {

namespace {

QRectF fitted(const QSizeF& shape, const QRectF& box) {
    if (shape.isEmpty()) return {};
    const QSizeF size = shape.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                  size.width(), size.height());
}

// Three passes of a box blur of `radius` both ways: close to a Gaussian.
void boxBlur(QImage& image, int radius) {
    const int w = image.width(), h = image.height();
    if (w < 2 || h < 2 || radius < 1) return;
    std::vector<QRgb> line(static_cast<std::size_t>(std::max(w, h)));
    const auto blurLine = [&](auto pixelAt, int length) {
        for (int pass = 0; pass < 3; ++pass) {
            for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = *pixelAt(i);
            int r = 0, g = 0, b = 0;
            const auto at = [&](int i) { return line[static_cast<std::size_t>(std::clamp(i, 0, length - 1))]; };
            for (int i = -radius; i <= radius; ++i) {
                r += qRed(at(i));
                g += qGreen(at(i));
                b += qBlue(at(i));
            }
            const int n = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                *pixelAt(i) = qRgb(r / n, g / n, b / n);
                const QRgb in = at(i + radius + 1), out = at(i - radius);
                r += qRed(in) - qRed(out);
                g += qGreen(in) - qGreen(out);
                b += qBlue(in) - qBlue(out);
            }
        }
    };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        blurLine([row](int i) { return row + i; }, w);
    }
    for (int x = 0; x < w; ++x)
        blurLine([&image, x](int i) { return reinterpret_cast<QRgb*>(image.scanLine(i)) + x; }, h);
}

// The soft backdrop: `area` of the photo, enlarged to cover `size`, blurred
// and darkened.
QImage softBackdrop(const QImage& photo, const QRectF& area, const QSize& size) {
    // Blurred small, then enlarged: a picture about 48 pixels wide keeps the
    // colours and loses every edge.
    const QRect source = area.toAlignedRect().intersected(photo.rect());
    if (source.isEmpty()) return {};
    const QSizeF cover = QSizeF(source.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    const double small = 48.0 / std::max(1.0, cover.width());
    const QSize tiny(std::max(4, int(std::lround(size.width() * small))),
                     std::max(4, int(std::lround(size.height() * small))));
    // The part of the source that covers the picture, centred.
    const double sx = source.width() / cover.width(), sy = source.height() / cover.height();
    const QRectF shown(source.left() + (cover.width() - size.width()) / 2 * sx,
                       source.top() + (cover.height() - size.height()) / 2 * sy, size.width() * sx, size.height() * sy);
    QImage blurred = photo.copy(shown.toAlignedRect())
                         .convertToFormat(QImage::Format_RGB32)
                         .scaled(tiny, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    boxBlur(blurred, 2);
    // Darkened to about 45%, so the photo itself stands out.
    for (int y = 0; y < blurred.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(blurred.scanLine(y));
        for (int x = 0; x < blurred.width(); ++x)
            row[x] = qRgb(qRed(row[x]) * 115 / 255, qGreen(row[x]) * 115 / 255, qBlue(row[x]) * 115 / 255);
    }
    // Enlarged part of the way here; the painter draws it the rest of the way,
    // smoothly, which a picture this soft cannot tell from one step.
    const QSize partWay(std::min(size.width(), 400), std::min(size.height(), 400 * size.height() / size.width()));
    return blurred.scaled(partWay, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QRectF FrameOnPicture(const PhotoFraming& framing, const QSize& picture) {
    const QRectF whole(QPointF(0, 0), QSizeF(picture));
    return framing.frame.isEmpty() ? whole : fitted(QSizeF(framing.frame), whole);
}

QRectF FramedPhotoRect(const QSize& photo, const PhotoFraming& framing, const QSize& picture) {
    const QRectF frame = FrameOnPicture(framing, picture);
    if (framing.frame.isEmpty() || photo.isEmpty()) return fitted(QSizeF(photo), frame);
    const double s = frame.width() / framing.frame.width();
    const QRectF inBox = fitted(QSizeF(photo), QRectF(framing.box));
    return QRectF(frame.left() + inBox.left() * s, frame.top() + inBox.top() * s, inBox.width() * s,
                  inBox.height() * s);
}

StagePictureSizes StageSizesOf(workfiles::PictureShape shape) {
    if (shape == workfiles::PictureShape::Wide) return {kWideStageShape, kWidePictureSize, kWidePictureHdSize};
    return {kStageShape, kStagePictureSize, kStagePictureHdSize};
}

workfiles::PictureShape PictureShapeFor(const QSize& templateShape) {
    // Between 11:9 and 16:9: wider than 3:2 is the wide stage.
    if (!templateShape.isEmpty() && 2 * templateShape.width() > 3 * templateShape.height())
        return workfiles::PictureShape::Wide;
    return workfiles::PictureShape::Standard;
}

QSize StagePictureSize(const QSize& photo, const PhotoFraming& framing, workfiles::PictureDetail detail,
                       workfiles::PictureShape shape) {
    const StagePictureSizes sizes = StageSizesOf(shape);
    if (detail == workfiles::PictureDetail::Standard) return sizes.standard;
    const QRectF shown = FramedPhotoRect(photo, framing, sizes.high);
    if (shown.isEmpty() || photo.isEmpty()) return sizes.standard;
    // A photo with fewer pixels than it would cover is not enlarged here:
    // the output scales it once, at its own size.
    const double scale = std::min(1.0, photo.width() / shown.width());
    QSize size(int(std::lround(sizes.high.width() * scale)), int(std::lround(sizes.high.height() * scale)));
    if (size.width() <= sizes.standard.width()) return sizes.standard;
    return size;
}

QImage ComposeStagePicture(const QImage& upright, const PhotoFraming& framing, const QSize& size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::black);
    if (upright.isNull() || size.isEmpty()) return picture;
    const QRectF photo = FramedPhotoRect(upright.size(), framing, size);
    const QRectF frame = FrameOnPicture(framing, size);
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    QPainter painter(&picture);
    if (!photo.contains(whole.adjusted(0.5, 0.5, -0.5, -0.5))) {
        // The part of the photo inside the frame, in photo pixels, makes the
        // backdrop.
        const QRectF seen = photo.intersected(frame);
        const double sx = upright.width() / photo.width(), sy = upright.height() / photo.height();
        const QRectF area((seen.left() - photo.left()) * sx, (seen.top() - photo.top()) * sy, seen.width() * sx,
                          seen.height() * sy);
        const QImage backdrop = softBackdrop(upright, area.isEmpty() ? QRectF(upright.rect()) : area, size);
        if (!backdrop.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(QPoint(0, 0), size), backdrop);
        }
    }
    painter.setClipRect(frame);
    const QRect target = photo.toRect();
    if (target.width() <= upright.width() && whole.contains(photo)) {
        // Shrinking the whole photo: QImage's smooth scaling averages areas,
        // where the painter would only sample.
        painter.drawImage(QRectF(photo.topLeft(), QSizeF(target.size())),
                          upright.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(photo, upright);
    }
    painter.end();
    return picture;
}

namespace {

struct PictureFile {
    QString path;
    QImage picture;
};

// Writes each picture beside its target and renames all of them into place
// only once every one is written. Work pictures are made again from their
// photos at will, so they are not forced to the disk.
pm::Status writeAll(const std::vector<PictureFile>& targets) {
    std::vector<QString> written;
    const auto discard = [&written] {
        for (const QString& path : written) QFile::remove(path);
    };
    for (const PictureFile& target : targets) {
        auto bytes = pm::encodeJpeg(target.picture);
        if (!bytes) {
            discard();
            return pm::makeError(QStringLiteral("%1: %2").arg(target.path, bytes.error()));
        }
        QFile file(target.path + QStringLiteral(".part"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*bytes) != bytes->size() ||
            !file.flush()) {
            const QString error = pm::fileErrorText(file);
            file.close();
            file.remove();
            discard();
            return pm::makeError(QStringLiteral("无法写入 %1: %2").arg(target.path, error));
        }
        file.close();
        written.push_back(file.fileName());
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        const QString& target = targets[i].path;
        QFile::remove(target);
        if (!QFile::rename(written[i], target)) {
            discard();
            return pm::makeError(QStringLiteral("无法写入 %1").arg(target));
        }
    }
    return pm::Status::success();
}

QImage stagePicture(const QImage& upright, const PhotoFraming& framing, workfiles::PictureDetail detail,
                    workfiles::PictureShape shape) {
    return ComposeStagePicture(upright, framing, StagePictureSize(upright.size(), framing, detail, shape));
}

}  // namespace

pm::Status WritePhotoPictures(const QString& workDir, int n, const QImage& albumPicture, const QImage& upright,
                              const PhotoFraming& framing, workfiles::PictureDetail detail,
                              workfiles::PictureShape shape) {
    using workfiles::PictureDetail;
    using workfiles::PictureShape;
    const QSize standardSize = StageSizesOf(shape).standard;
    std::vector<PictureFile> targets;
    if (detail == PictureDetail::High) {
        // The large picture is drawn once; the standard one is it made
        // smaller (area-averaged), so both show exactly the same.
        const QImage high = stagePicture(upright, framing, PictureDetail::High, shape);
        targets.push_back({workDir + workfiles::stagePhotoFile(n, PictureDetail::Standard, shape),
                           high.size() == standardSize
                               ? high
                               : high.scaled(standardSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)});
        targets.push_back({workDir + workfiles::stagePhotoFile(n, PictureDetail::High, shape), high});
    } else {
        targets.push_back({workDir + workfiles::stagePhotoFile(n, PictureDetail::Standard, shape),
                           ComposeStagePicture(upright, framing, standardSize)});
    }
    // The album picture last: its file is what says photo n exists.
    targets.push_back({workDir + workfiles::photoFile(n), albumPicture});
    if (pm::Status written = writeAll(targets); !written) return written;
    // The other stage pictures showed what photo n showed before.
    for (const PictureShape s : {PictureShape::Standard, PictureShape::Wide})
        for (const PictureDetail d : {PictureDetail::Standard, PictureDetail::High}) {
            const QString path = workDir + workfiles::stagePhotoFile(n, d, s);
            if (std::none_of(targets.begin(), targets.end(), [&](const PictureFile& t) { return t.path == path; }))
                QFile::remove(path);
        }
    return pm::Status::success();
}

pm::Status WriteStagePicture(const QString& workDir, int n, const QImage& upright, const PhotoFraming& framing,
                             workfiles::PictureDetail detail, workfiles::PictureShape shape) {
    return writeAll(
        {{workDir + workfiles::stagePhotoFile(n, detail, shape), stagePicture(upright, framing, detail, shape)}});
}

QImage AlbumPictureOfStageFraming(const QImage& upright, const PhotoFraming& framing, const QColor& background) {
    QImage canvas(kPhotoCanvas, QImage::Format_RGB32);
    canvas.fill(background);
    const QSize shown = QSizeF(framing.frame.isEmpty() ? kStageShape : framing.frame)
                            .scaled(QSizeF(kPhotoCanvas), Qt::KeepAspectRatio)
                            .toSize()
                            .expandedTo(QSize(1, 1));
    QPainter painter(&canvas);
    painter.drawImage(QPoint((kPhotoCanvas.width() - shown.width()) / 2, (kPhotoCanvas.height() - shown.height()) / 2),
                      ComposeStagePicture(upright, framing, shown));
    painter.end();
    return canvas;
}

}  // namespace album
