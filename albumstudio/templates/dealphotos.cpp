#include "templates/dealphotos.h"

#include "photos/stagepicture.h"
#include "shell/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace album {

void AdvancePhotoCursor(const QString& workDir, int& cursor) {
    ++cursor;
    if (!QFile::exists(workDir + workfiles::photoFile(cursor))) cursor = 1;
}

namespace {

void copyReplacing(const QString& source, const QString& target) {
    QFile::remove(target);
    QFile::copy(source, target);
}

}  // namespace

void DealPhotos(const QString& workDir, int count, int& cursor, const std::function<void()>& afterEach,
                workfiles::PictureDetail detail, workfiles::PictureShape shape) {
    using workfiles::PictureDetail;
    using workfiles::PictureShape;
    for (int k = 1; k <= count; ++k) {
        AdvancePhotoCursor(workDir, cursor);
        // With no photo to copy the picture file stays as it was.
        const QString source = workDir + workfiles::photoFile(cursor);
        if (!QFile::exists(source)) continue;
        copyReplacing(source, workDir + workfiles::pictureFile(k));
        // The stage picture of the detail and shape asked for; else the
        // standard one of that shape, else the standard stage's (the movie
        // covers its stage with it), and the album picture for a photo
        // without any, so that a stage picture never shows another photo.
        QString stage = source;
        for (const auto& [d, s] : {std::pair{detail, shape}, std::pair{PictureDetail::Standard, shape},
                                   std::pair{PictureDetail::Standard, PictureShape::Standard}})
            if (QFile::exists(workDir + workfiles::stagePhotoFile(cursor, d, s))) {
                stage = workDir + workfiles::stagePhotoFile(cursor, d, s);
                break;
            }
        copyReplacing(stage, workDir + workfiles::stagePictureFile(k));
        if (afterEach) afterEach();
    }
}

workfiles::PictureDetail PictureDetailFor(const QString& clarity) {
    const bool high =
        clarity == ClarityHigh || clarity == ClarityHighest || clarity == ClarityHd720 || clarity == ClarityHd1080;
    return high ? workfiles::PictureDetail::High : workfiles::PictureDetail::Standard;
}

int DeletePictureFiles(const QString& workDir, const std::function<void()>& afterEach) {
    QDir dir(workDir + workfiles::EffectsDir);
    int deleted = 0;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!file.fileName().endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) continue;
        if (QFile::remove(file.filePath())) ++deleted;
        if (afterEach) afterEach();
    }
    return deleted;
}

void DealPhotos(AlbumState& state, workfiles::PictureDetail detail) {
    if (state.groups.isEmpty()) return;
    DealPhotos(state.workDir, state.groups.first().photoCount, state.photoCursor, {}, detail,
               PictureShapeFor(state.templatePictureShape));
}

}  // namespace album
