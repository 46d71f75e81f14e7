#include "photos/deletion.h"

#include "shell/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace album {

bool DeletePhotoAt(AlbumState& state, int row, const DeleteProgress& progress) {
    const int count = int(state.photos.size());
    if (row < 0 || row >= count) return false;
    // The rows go whether or not the file is there: keeping them while the
    // later files move down one number would pair every later row with the
    // wrong picture.
    QFile::remove(state.workDir + workfiles::photoFile(row + 1));
    state.photos.removeAt(row);
    if (row < state.crops.size()) state.crops.removeAt(row);
    if (progress) progress(1);
    const int remaining = int(state.photos.size());
    for (int k = row + 1; k <= remaining; ++k) {
        const QString from = state.workDir + workfiles::photoFile(k + 1);
        const QString to = state.workDir + workfiles::photoFile(k);
        QFile::remove(to);
        QFile::rename(from, to);
        if (progress) progress(k);
    }
    return true;
}

int DeleteAllPhotoFiles(const QString& workDir, const DeleteProgress& progress) {
    QDir dir(workDir + workfiles::PhotoDir);
    int deleted = 0;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!file.fileName().endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) continue;
        if (QFile::remove(file.filePath())) ++deleted;
        if (progress) progress(deleted);
    }
    return deleted;
}

}  // namespace album
