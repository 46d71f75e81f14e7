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

void DealPhotos(const QString& workDir, int count, int& cursor, const std::function<void()>& afterEach) {
    for (int k = 1; k <= count; ++k) {
        AdvancePhotoCursor(workDir, cursor);
        // With no photo to copy the picture file stays as it was.
        const QString source = workDir + workfiles::photoFile(cursor);
        if (!QFile::exists(source)) continue;
        const QString target = workDir + workfiles::pictureFile(k);
        QFile::remove(target);
        QFile::copy(source, target);
        if (afterEach) afterEach();
    }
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

void DealPhotos(AlbumState& state) {
    if (state.groups.isEmpty()) return;
    DealPhotos(state.workDir, state.groups.first().photoCount, state.photoCursor);
}

}  // namespace album
