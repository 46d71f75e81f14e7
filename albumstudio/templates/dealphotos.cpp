#include "templates/dealphotos.h"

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
                workfiles::PictureDetail detail) {
    for (int k = 1; k <= count; ++k) {
        AdvancePhotoCursor(workDir, cursor);
        // With no photo to copy the picture file stays as it was.
        const QString source = workDir + workfiles::photoFile(cursor);
        if (!QFile::exists(source)) continue;
        copyReplacing(source, workDir + workfiles::pictureFile(k));
        // The stage picture of the detail asked for; the standard one for a
        // photo without the other (and the album picture for one without
        // either, so a stage picture never shows another photo).
        QString stage = workDir + workfiles::stagePhotoFile(cursor, detail);
        if (!QFile::exists(stage))
            stage = workDir + workfiles::stagePhotoFile(cursor, workfiles::PictureDetail::Standard);
        if (!QFile::exists(stage)) stage = source;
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
    DealPhotos(state.workDir, state.groups.first().photoCount, state.photoCursor, {}, detail);
}

}  // namespace album
