/*
 * Plays an effects design in an swf::Player with real photos and lays chosen frames out in one
 * grid image. ImportContactSheetPhotos normalises the photos into a temporary work folder and
 * fills an AlbumState the way the album maker does. Because the folder is held by a shared_ptr,
 * copies of the result share one folder, which is removed with the last copy. RenderContactSheet
 * writes the design's movie into that folder and deals the first group's stage pictures. It
 * answers each later picture request from the movie by dealing the next group, with a cursor
 * shared with the handler keeping the photos in order, then picks frames from the movie's shows
 * and group changes, steps the player through the pass and paints the picked frames in rows.
 */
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

pm::Result<ContactSheetPhotos> ImportContactSheetPhotos(const QStringList& photos, const QSize& stage) {
    namespace wf = album::workfiles;
    // An empty list fails before any scratch folder is made.
    if (photos.isEmpty()) return pm::makeError(QStringLiteral("no photos"));
    ContactSheetPhotos imported{std::make_shared<QTemporaryDir>(), {}, stage};
    if (!imported.folder->isValid()) return pm::makeError(QStringLiteral("cannot create a scratch folder"));
    // The album as the album maker keeps it with a template of this stage loaded.
    album::AlbumState& album = imported.album;
    // The trailing slash is the rule the header states for workDir; work file and subfolder names
    // are appended to it directly.
    album.workDir = imported.folder->path() + u'/';
    album.templatePictureShape = stage;
    const wf::PictureShape shape = album::PictureShapeFor(stage);
    // The subfolders must exist before any photo is normalised into them.
    for (const QString& folder : wf::subFolders()) QDir().mkpath(album.workDir + folder);
    for (qsizetype i = 0; i < photos.size(); ++i) {
        // Photos are numbered from 1 in list order and padded with white into the stage's picture
        // shape.
        const album::NormaliseOutcome outcome =
            album::NormalisePhoto(album.workDir, photos[i], int(i + 1), Qt::white, shape);
        // The message joins the decode error and the write error; for a photo that fails to decode
        // while the write status is ok, only the decode error follows the path.
        if (!outcome.decoded || !outcome.written)
            return pm::makeError(
                QStringLiteral("cannot import %1: %2%3")
                    .arg(photos[i], outcome.decodeError, outcome.written.ok() ? QString() : outcome.written.error()));
        // Photo and crop rows are appended in the same order, so row k of each belongs to the
        // photo numbered k + 1.
        album.photos.append(album::PhotoRowFor(photos[i]));
        album.crops.append(album::CropRowFor(photos[i]));
    }
    return imported;
}

pm::Result<QImage> RenderContactSheet(const EffectsDesign& design, const QStringList& photos,
                                      const ContactSheetOptions& options) {
    // The import lives only in this call: its scratch folder goes when it is destroyed on return.
    auto imported = ImportContactSheetPhotos(photos, {design.stageWidth, design.stageHeight});
    if (!imported) return pm::makeError(imported.error());
    return RenderContactSheet(design, *imported, options);
}

pm::Result<QImage> RenderContactSheet(const EffectsDesign& design, ContactSheetPhotos& photos,
                                      const ContactSheetOptions& options) {
    namespace wf = album::workfiles;
    const QString workDir = photos.album.workDir;
    const wf::PictureShape shape = album::PictureShapeFor(photos.stage);
    // A frame has the design's stage's shape.
    const QSize frameSize(options.frameSize.width() * design.stageWidth / kStageWidth,
                          options.frameSize.height() * design.stageHeight / kStageHeight);
    const EffectsMovie movie = BuildEffectsMovie(design);
    // Written into the work folder, the same folder DealPhotos writes the stage pictures into.
    const QString moviePath = workDir + wf::effectsMovieCopy(1);
    if (auto written = WriteFileBytes(moviePath, movie.swf); !written) return pm::makeError(written.error());
    // The larger stage pictures for frames drawn above the standard size,
    // made from the photos as before a launch.
    const wf::PictureDetail detail =
        frameSize.width() > design.stageWidth ? wf::PictureDetail::High : wf::PictureDetail::Standard;
    // On the standard stage the default frame, 352 wide, is not above the stage width, so standard
    // pictures are used; --size 704x576 gives 704 > 352 and the high-detail pictures.
    album::EnsureStagePictures(photos.album, detail);
    // Captured by reference in the handler below, so each group dealt continues from where the
    // previous one stopped.
    int cursor = 0;
    // Pictures left by an earlier sheet on the same import are cleared, and group 1 is dealt
    // before loading because the movie expects its pictures in place when the pass starts.
    album::DeletePictureFiles(workDir);
    album::DealPhotos(workDir, movie.groups.first().photoCount, cursor, {}, detail, shape);

    swf::Player player;
    if (auto loaded = player.loadFile(moviePath); !loaded) return pm::makeError(loaded.error());
    // A request is the prefix followed by a count, so the prefix then "4" deals four pictures;
    // other commands, a count of 0, a non-numeric tail (toInt gives 0) and any request on the
    // player's first frame are ignored, group 1 having been dealt above.
    player.setFsCommandHandler([&](const QString& command, const QString&) {
        if (!command.startsWith(PictureRequestPrefix)) return;
        const int count = command.mid(PictureRequestPrefix.size()).toInt();
        if (player.currentFrame() > 1 && count > 0) {
            album::DeletePictureFiles(workDir);
            album::DealPhotos(workDir, count, cursor, {}, detail, shape);
        }
    });
    // An empty lyric line: nothing is written over the frames, and the movie's lyric rule draws no
    // outline for an empty line.
    player.setVariable(QStringLiteral("LRC_geci"), QString());

    // The frames to show: each photo at rest, and each group change.
    std::map<int, QString> wanted;
    for (const PhotoShow& show : movie.shows)
        wanted[show.frame] = QStringLiteral("%1: 第%2组 第%3张").arg(show.frame).arg(show.group).arg(show.picture);
    // For each group but the last, frames 4 before, 2 after and 8 after its end: an end of 150
    // gives 146, 152 and 158; frames outside the pass or already showing a photo are skipped.
    for (qsizetype g = 1; options.changes && g < movie.groups.size(); ++g) {
        const int change = movie.groups[g - 1].endFrame;
        for (const int f : {change - 4, change + 2, change + 8})
            if (f >= 0 && f < design.totalFrames && !wanted.count(f)) wanted[f] = QStringLiteral("%1: 换组").arg(f);
    }
    // Index k of the m kept is round(k * (n - 1) / (m - 1)): keeping 9 of 20 frames, k = 1 gives
    // round(2.375) = 2 and k = 8 gives 19, the last.
    if (options.maxFrames > 0 && int(wanted.size()) > options.maxFrames) {
        // Evenly over the pass, the first and the last kept.
        const std::vector<std::pair<int, QString>> all(wanted.begin(), wanted.end());
        wanted.clear();
        for (int k = 0; k < options.maxFrames; ++k) {
            const std::size_t at =
                options.maxFrames == 1
                    ? 0
                    : std::size_t(std::lround(double(k) * double(all.size() - 1) / (options.maxFrames - 1)));
            wanted.insert(all[at]);
        }
    }
    std::vector<std::pair<QString, QImage>> frames;
    // Every frame of the pass is gone to in order, not just the wanted ones; player frames count
    // from 1, the schedule's from 0.
    for (int f = 0; f < design.totalFrames; ++f) {
        player.gotoFrame(f + 1);
        const auto it = wanted.find(f);
        if (it != wanted.end()) frames.push_back({it->second, player.renderImage(frameSize, swf::Quality::High)});
    }

    // At least one column, and rows round up, so 10 frames in 3 columns take 4 rows.
    const int columns = std::max(1, options.columns);
    const int rows = int((frames.size() + columns - 1) / columns);
    // Without captions the title strip shrinks to one gap and the frames get no label row.
    const int gap = 6, label = options.captions ? 18 : 0, title = options.captions ? 28 : gap;
    const QSize cell(frameSize.width() + gap, frameSize.height() + label + gap);
    QImage sheet(gap + columns * cell.width(), title + rows * cell.height(), QImage::Format_RGB32);
    sheet.fill(QColor(40, 40, 40));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    if (options.captions)
        painter.drawText(QRect(gap, 4, sheet.width(), title - 4), Qt::AlignLeft | Qt::AlignVCenter, design.name);
    font.setPixelSize(12);
    painter.setFont(font);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Frame i sits in column i % columns and row i / columns; its caption fills the label row
        // above the picture.
        const QPoint at(gap + int(i % columns) * cell.width(), title + int(i / columns) * cell.height());
        if (options.captions)
            painter.drawText(QRect(at, QSize(frameSize.width(), label)), Qt::AlignLeft | Qt::AlignVCenter,
                             frames[i].first);
        painter.drawImage(at + QPoint(0, label), frames[i].second);
    }
    // The painter has to end before the image it paints on is returned.
    painter.end();
    return sheet;
}

}  // namespace moviemaker
