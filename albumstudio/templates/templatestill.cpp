#include "templates/templatestill.h"

#include "photos/photosizes.h"
#include "photos/stagepicture.h"
#include "pm/jpegcodec.h"
#include "swf/player.h"
#include "templates/templateformat.h"
#include "templates/templateimport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace album {
namespace {

// The size of a drawn still: four frames of the effects movie at half its
// stage size.
constexpr QSize kStillStage{352, 288};
// The most sample photos written.
constexpr int kMaxSamplePhotos = 40;

QString cachePath(const QString& path) {
    const QFileInfo info(path);
    const QByteArray key = (info.absoluteFilePath() + u'|' + QString::number(info.size()) + u'|' +
                            QString::number(info.lastModified().toMSecsSinceEpoch()))
                               .toUtf8();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Pelmaro/stills/") +
           name + QStringLiteral(".png");
}

// Sample photo n: a soft gradient of its own hue with a light frame, so
// that each slot of the design stands out from its neighbours.
QImage samplePhoto(int n) {
    QImage image(kPhotoCanvas, QImage::Format_RGB32);
    QPainter painter(&image);
    const int hue = (n * 47) % 360;
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, QColor::fromHsv(hue, 120, 245));
    gradient.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 170));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 12));
    painter.drawRect(image.rect().adjusted(6, 6, -6, -6));
    return image;
}

QImage drawStill(const QString& path) {
    const auto info = templateformat::ReadTemplateFile(path);
    if (!info) return {};
    const auto movie = templateformat::ReadEffectsMovie(path, *info);
    if (!movie) return {};
    QTemporaryDir folder;
    if (!folder.isValid()) return {};
    // Every group's pictures are there from the start: the sample photos
    // stand for all of them.
    int photos = 1;
    for (const GroupRow& group : info->groups) photos = std::max(photos, group.photoCount);
    photos = std::min(photos, kMaxSamplePhotos);
    // Both kinds of picture file: a design shows one or the other; the stage
    // pictures of the shape its stage has.
    const QSize stagePicture = StageSizesOf(PictureShapeFor(PictureShapeOf(*movie))).standard;
    for (int n = 1; n <= photos; ++n) {
        const QImage photo = samplePhoto(n);
        if (!pm::writeJpegFile(photo, folder.filePath(QStringLiteral("tupian%1.jpg").arg(n))) ||
            !pm::writeJpegFile(ComposeStagePicture(photo, PhotoFraming{}, stagePicture),
                               folder.filePath(workfiles::stagePictureName(n))))
            return {};
    }
    swf::Player player;
    if (!player.loadBytes(*movie, folder.path()).ok()) return {};
    // Four moments of one pass, two by two: the design's motion in one
    // picture. The movie plays frame by frame up to each of them.
    const int total = std::max(1, player.totalFrames());
    QImage sheet(kStillStage, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    const QSize cell(kStillStage.width() / 2, kStillStage.height() / 2);
    int frame = 0;
    for (int k = 0; k < 4; ++k) {
        const int moment = std::clamp(total * (2 * k + 1) / 8, 1, total);
        while (frame < moment) player.gotoFrame(++frame);
        painter.drawImage(QPoint((k % 2) * cell.width(), (k / 2) * cell.height()),
                          player.renderImage(cell, swf::Quality::High));
    }
    return sheet;
}

}  // namespace

QString TemplateStillBeside(const QString& path) {
    const QFileInfo info(path);
    for (const char* extension : {"png", "jpg", "jpeg", "PNG", "JPG", "JPEG"}) {
        const QString beside = info.dir().filePath(info.completeBaseName() + u'.' + QString::fromLatin1(extension));
        if (QFileInfo(beside).isFile()) return beside;
    }
    return QString();
}

QImage TemplateStill(const QString& path, const QSize& size) {
    QImage still;
    if (const QString beside = TemplateStillBeside(path); !beside.isEmpty()) still.load(beside);
    if (still.isNull()) {
        const QString cached = cachePath(path);
        if (!still.load(cached, "PNG")) {
            still = drawStill(path);
            if (still.isNull()) return {};
            QDir().mkpath(QFileInfo(cached).absolutePath());
            still.save(cached, "PNG");
        }
    }
    return still.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace album
