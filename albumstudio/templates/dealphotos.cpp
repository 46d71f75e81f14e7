#include "templates/dealphotos.h"

#include "shell/workfiles.h"

#include <QFile>

namespace album {

void DealPhotos(const QString& workDir, int count, int& cursor) {
    for (int k = 1; k <= count; ++k) {
        ++cursor;
        if (!QFile::exists(workDir + workfiles::photoFile(cursor))) cursor = 1;
        // With no photo to copy the picture file stays as it was.
        const QString source = workDir + workfiles::photoFile(cursor);
        if (!QFile::exists(source)) continue;
        const QString target = workDir + workfiles::pictureFile(k);
        QFile::remove(target);
        QFile::copy(source, target);
    }
}

void DealPhotos(AlbumState& state) {
    if (state.groups.isEmpty()) return;
    DealPhotos(state.workDir, state.groups.first().photoCount, state.photoCursor);
}

}  // namespace album
