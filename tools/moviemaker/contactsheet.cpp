#include "contactsheet.h"

#include "content.h"
#include "photos/crop.h"
#include "photos/photoimport.h"
#include "photos/stagepicture.h"
#include "shell/workfiles.h"
#include "swf/player.h"
#include "templates/dealphotos.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <set>

namespace moviemaker {

pm::Result<QImage> RenderContactSheet(const EffectsDesign& design, const QStringList& photos,
                                      const ContactSheetOptions& options) {
    namespace wf = album::workfiles;
    if (photos.isEmpty()) return pm::makeError(QStringLiteral("no photos"));
    QTemporaryDir scratch;
    if (!scratch.isValid()) return pm::makeError(QStringLiteral("cannot create a scratch folder"));
    const QString workDir = scratch.path() + u'/';
    const QSize stage(design.stageWidth, design.stageHeight);
    const album::workfiles::PictureShape shape = album::PictureShapeFor(stage);
    // The album as the album maker keeps it with this design's template loaded.
    album::AlbumState album;
    album.workDir = workDir;
    album.templatePictureShape = stage;
    const QSize frameSize =
        stage == QSize(kStageWidth, kStageHeight)
            ? options.frameSize
            : QSize(int(std::lround(double(options.frameSize.height()) * stage.width() / stage.height())),
                    options.frameSize.height());
    for (const QString& folder : wf::subFolders()) QDir().mkpath(workDir + folder);
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const album::NormaliseOutcome outcome = album::NormalisePhoto(workDir, photos[i], int(i + 1), Qt::white, shape);
        if (!outcome.decoded || !outcome.written)
            return pm::makeError(
                QStringLiteral("cannot import %1: %2%3")
                    .arg(photos[i], outcome.decodeError, outcome.written.ok() ? QString() : outcome.written.error()));
        album.photos.append(album::PhotoRowFor(photos[i]));
        album.crops.append(album::CropRowFor(photos[i]));
    }

    const EffectsMovie movie = BuildEffectsMovie(design);
    const QString moviePath = workDir + wf::effectsMovieCopy(1);
    if (auto written = WriteFileBytes(moviePath, movie.swf); !written) return pm::makeError(written.error());
    // The larger stage pictures for frames drawn above the standard size.
    const wf::PictureDetail detail =
        frameSize.height() > kStageHeight ? wf::PictureDetail::High : wf::PictureDetail::Standard;
    // Made from the photos, as before a launch.
    album::EnsureStagePictures(album, detail);
    int cursor = 0;
    album::DealPhotos(workDir, movie.groups.first().photoCount, cursor, {}, detail, shape);

    swf::Player player;
    if (auto loaded = player.loadFile(moviePath); !loaded) return pm::makeError(loaded.error());
    player.setFsCommandHandler([&](const QString& command, const QString&) {
        if (!command.startsWith(PictureRequestPrefix)) return;
        const int count = command.mid(PictureRequestPrefix.size()).toInt();
        if (player.currentFrame() > 1 && count > 0) {
            album::DeletePictureFiles(workDir);
            album::DealPhotos(workDir, count, cursor, {}, detail, shape);
        }
    });
    player.setVariable(QStringLiteral("LRC_geci"), QString());

    // The frames to show: each photo at rest, and each group change.
    std::map<int, QString> wanted;
    for (const PhotoShow& show : movie.shows)
        wanted[show.frame] = QStringLiteral("%1: 第%2组 第%3张").arg(show.frame).arg(show.group).arg(show.picture);
    for (qsizetype g = 1; g < movie.groups.size(); ++g) {
        const int change = movie.groups[g - 1].endFrame;
        for (const int f : {change - 4, change + 2, change + 8})
            if (f >= 0 && f < design.totalFrames && !wanted.count(f)) wanted[f] = QStringLiteral("%1: 换组").arg(f);
    }
    std::vector<std::pair<QString, QImage>> frames;
    for (int f = 0; f < design.totalFrames; ++f) {
        player.gotoFrame(f + 1);
        const auto it = wanted.find(f);
        if (it != wanted.end()) frames.push_back({it->second, player.renderImage(frameSize, swf::Quality::High)});
    }

    const int columns = std::max(1, options.columns);
    const int rows = int((frames.size() + columns - 1) / columns);
    constexpr int kGap = 6, kLabel = 18, kTitle = 28;
    const QSize cell(frameSize.width() + kGap, frameSize.height() + kLabel + kGap);
    QImage sheet(kGap + columns * cell.width(), kTitle + rows * cell.height() + kGap, QImage::Format_RGB32);
    sheet.fill(QColor(40, 40, 40));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.drawText(QRect(kGap, 4, sheet.width(), kTitle - 4), Qt::AlignLeft | Qt::AlignVCenter, design.name);
    font.setPixelSize(12);
    painter.setFont(font);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QPoint at(kGap + int(i % columns) * cell.width(), kTitle + int(i / columns) * cell.height());
        painter.drawText(QRect(at, QSize(frameSize.width(), kLabel)), Qt::AlignLeft | Qt::AlignVCenter,
                         frames[i].first);
        painter.drawImage(at + QPoint(0, kLabel), frames[i].second);
    }
    painter.end();
    return sheet;
}

}  // namespace moviemaker
