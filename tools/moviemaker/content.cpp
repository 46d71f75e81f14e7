/*
 * Writes the generated content to disk, every file going through WriteFileBytes, which creates the
 * folder and commits through QSaveFile so that a failed write leaves no partial file in place.
 * WriteShippedMovies writes the fixed work-folder movies. WriteInstallContent runs it first, then
 * writes the sample photos, songs and lyrics, each design packed as a template with its contact
 * sheet beside it, and the outros. WriteAllMovies writes the same movies as raw .swf. Each
 * function stops at the first failing step and returns its error, leaving the files already
 * written in place.
 */
#include "content.h"

#include "contactsheet.h"
#include "movies.h"
#include "photos/stagepicture.h"
#include "pm/jpegcodec.h"
#include "samples.h"
#include "shell/workfiles.h"
#include "templatepack.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <map>

namespace moviemaker {

pm::Status WriteFileBytes(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return pm::makeError(QStringLiteral("cannot create the folder of %1").arg(path));
    QSaveFile file(path);
    // A short write counts as a failure, as does a failed commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return pm::makeError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

pm::Status WriteShippedMovies(const QString& root) {
    namespace wf = album::workfiles;
    const QString base = root + QLatin1Char('/') + album::installfiles::ShippedMoviesFolder + QLatin1Char('/');
    // The browse and crop movies are built once each and written as both of their copies.
    const QByteArray browse = BrowseMovie(), crop = CropMovie();
    const std::pair<QString, QByteArray> files[] = {
        {wf::WelcomeMovie, WelcomeMovie()},
        {wf::EmptySlotMovie, EmptySlotMovie()},
        {wf::LyricPreviewMovie, LyricPreviewMovie()},
        {wf::browseMovieCopy(1), browse},
        {wf::browseMovieCopy(2), browse},
        {wf::cropMovieCopy(1), crop},
        {wf::cropMovieCopy(2), crop},
        {wf::NoOutroMovie, NoOutroMovie()},
    };
    for (const auto& [name, bytes] : files)
        if (auto status = WriteFileBytes(base + name, bytes); !status) return status;
    return {};
}

pm::Status WriteInstallContent(const QString& root, const std::function<void(const QString&)>& log) {
    namespace inst = album::installfiles;
    const QString base = root + QLatin1Char('/');
    if (auto status = WriteShippedMovies(root); !status) return status;
    log(QStringLiteral("shipped movies"));

    // The sample photos' names, joined to their folder below to give the contact sheets their
    // input.
    auto photos = WriteSamplePhotos(base + inst::SamplePhotosFolder);
    if (!photos) return pm::makeError(photos.error());
    // This folder is only created and is left empty.
    if (!QDir().mkpath(base + inst::RootPhotoCopies))
        return pm::makeError(QStringLiteral("cannot create %1").arg(base + inst::RootPhotoCopies));
    log(QStringLiteral("%1 sample photos").arg(photos->size()));

    if (auto status = WriteSongsAndLyrics(base + inst::SongsFolder, base + inst::LyricsFolder); !status) return status;
    log(QStringLiteral("songs and lyrics"));

    // Photos the templates' videos show, as stage pictures the way the album
    // maker makes them: landscape, portrait and square photos.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return pm::makeError(QStringLiteral("cannot create a scratch folder"));
    // The pictures of each stage's shape: a design shows those of its own.
    std::map<album::workfiles::PictureShape, QStringList> pictures;
    // Photo sizes cycle by i % 5: photos 1 and 6 are both 800x600 but are drawn from different
    // seeds, 101 + 13 * i.
    static const QSize kShapes[] = {{800, 600}, {600, 800}, {700, 700}, {960, 540}, {750, 500}};
    for (const auto shape : {album::workfiles::PictureShape::Standard, album::workfiles::PictureShape::Wide}) {
        const QSize size = album::StageSizesOf(shape).standard;
        for (int i = 0; i < 10; ++i) {
            // Named by photo number and the shape's standard width.
            const QString path = scratch.filePath(QStringLiteral("photo%1_%2.jpg").arg(i + 1).arg(size.width()));
            const QSize photoSize = kShapes[i % std::size(kShapes)];
            const QImage photo = DrawSamplePhoto(photoSize.width(), photoSize.height(), 101 + 13 * i);
            // Each sample is composed into a stage picture of the shape's standard size with
            // default framing and saved as JPEG.
            if (auto status = pm::writeJpegFile(album::ComposeStagePicture(photo, album::PhotoFraming{}, size), path);
                !status)
                return status;
            pictures[shape] << path;
        }
    }
    const std::vector<SongDesign> songs = StandardSongs();
    const QString soundtrack = scratch.filePath(QStringLiteral("soundtrack.wav"));
    // One soundtrack, made from the first standard song, is shared by every template.
    if (auto status = WriteFileBytes(soundtrack, EncodeWav(SynthesizeSong(songs.front()))); !status) return status;

    // Each template has its contact sheet beside it, played with the sample
    // photos (imported once for each shape of stage), for the template
    // chooser: nine photos at rest over the pass, small.
    QStringList samplePhotos;
    for (const QString& name : *photos) samplePhotos << base + inst::SamplePhotosFolder + QLatin1Char('/') + name;
    // Keyed by stage size, so designs on the same stage reuse one import instead of importing the
    // photos again.
    std::map<std::pair<int, int>, ContactSheetPhotos> imported;
    ContactSheetOptions sheetOptions;
    // Half-size frames of nine photos at rest in three columns: on the standard stage each cell is
    // 176 + 6 by 144 + 6, so the sheet is 6 + 3 * 182 = 552 by 6 + 3 * 150 = 456 pixels.
    sheetOptions.frameSize = QSize(kStageWidth / 2, kStageHeight / 2);
    sheetOptions.columns = 3;
    sheetOptions.maxFrames = 9;
    sheetOptions.changes = false;
    sheetOptions.captions = false;

    const std::vector<EffectsDesign> designs = InstalledDesigns();
    for (std::size_t i = 0; i < designs.size(); ++i) {
        // The first installed design is written as the sample template; the rest go into the
        // templates folder as NAME.avi.
        const QString path =
            i == 0 ? base + inst::SampleTemplate
                   : base + inst::TemplatesFolder + QLatin1Char('/') + designs[i].name + QStringLiteral(".avi");
        // A design is packed with the pictures of its own stage's shape.
        const auto shape = album::PictureShapeFor(QSize(designs[i].stageWidth, designs[i].stageHeight));
        if (auto status = PackTemplate(designs[i], pictures[shape], soundtrack, path); !status) return status;
        log(path);

        const std::pair stage{designs[i].stageWidth, designs[i].stageHeight};
        if (!imported.count(stage)) {
            auto photosForStage = ImportContactSheetPhotos(samplePhotos, QSize(stage.first, stage.second));
            if (!photosForStage) return pm::makeError(photosForStage.error());
            // The copy shares the scratch folder through its shared_ptr.
            imported.emplace(stage, *photosForStage);
        }
        // Passed by reference because rendering may add larger stage pictures to the import, which
        // later designs on the same stage reuse.
        auto sheet = RenderContactSheet(designs[i], imported.at(stage), sheetOptions);
        if (!sheet) return pm::makeError(sheet.error());
        // Encoded in memory so that the PNG reaches disk through WriteFileBytes like every other
        // file.
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !sheet->save(&buffer, "PNG"))
            return pm::makeError(QStringLiteral("cannot encode the contact sheet of %1").arg(designs[i].name));
        // The sheet sits beside its template with the extension swapped: NAME.avi gives NAME.png
        // in the same folder.
        const QString sheetPath =
            QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".png");
        if (auto status = WriteFileBytes(sheetPath, png); !status) return status;
        log(sheetPath);
    }
    // One background, drawn from seed 977, is packed into every outro.
    const QImage outroBackground = DrawSamplePhoto(kStageWidth, kStageHeight, 977);
    for (const OutroDesign& d : StandardOutros()) {
        const QString path = base + inst::OutroTemplatesFolder + QLatin1Char('/') + d.name + QStringLiteral(".mpg");
        if (auto status = PackOutro(d, outroBackground, path); !status) return status;
        log(path);
    }
    return {};
}

// Effects movies go under effects/ and outros under outro/, named after their designs;
// WriteFileBytes creates both folders.
pm::Status WriteAllMovies(const QString& folder) {
    if (auto status = WriteShippedMovies(folder); !status) return status;
    for (const EffectsDesign& d : InstalledDesigns())
        if (auto status = WriteFileBytes(folder + QStringLiteral("/effects/") + d.name + QStringLiteral(".swf"),
                                         BuildEffectsMovie(d).swf);
            !status)
            return status;
    for (const OutroDesign& d : StandardOutros())
        if (auto status = WriteFileBytes(folder + QStringLiteral("/outro/") + d.name + QStringLiteral(".swf"),
                                         BuildOutroMovie(d));
            !status)
            return status;
    return {};
}

}  // namespace moviemaker
