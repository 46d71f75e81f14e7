#include "templates/templatestill.h"

#include "photos/photosizes.h"
#include "pm/jpegcodec.h"
#include "swf/player.h"
#include "templates/templateformat.h"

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

// The frame of the effects movie's stage the still is drawn at.
constexpr QSize kStillStage{352, 288};
// The most photos dealt to a first group.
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
    const GroupRow& first = info->groups.first();
    const int photos = std::clamp(first.photoCount, 1, kMaxSamplePhotos);
    for (int n = 1; n <= photos; ++n)
        if (!pm::writeJpegFile(samplePhoto(n), folder.filePath(QStringLiteral("tupian%1.jpg").arg(n)))) return {};
    swf::Player player;
    if (!player.loadBytes(*movie, folder.path()).ok()) return {};
    // Halfway through the first group its photos are in their places.
    const int total = std::max(1, player.totalFrames());
    const int shown = std::clamp(first.endFrame / 2, 1, total);
    for (int frame = 1; frame <= shown; ++frame) player.gotoFrame(frame);
    return player.renderImage(kStillStage, swf::Quality::High);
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
