#include "photos/deletion.h"

#include "shell/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace album {

bool DeletePhotoAt(AlbumState& state, int row, const DeleteProgress& progress) {
    const int count = int(state.photos.size());
    if (row < 0 || row >= count) return false;
    // The rows go whether or not the file is there: keeping them while the
    // later files move down one number would pair every later row with the
    // wrong picture.
    using workfiles::PictureDetail;
    using workfiles::PictureShape;
    // Each photo's files: its album picture and its stage pictures of both
    // shapes and both sizes.
    const auto filesOf = [&state](int n) {
        return std::array{state.workDir + workfiles::photoFile(n),
                          state.workDir + workfiles::stagePhotoFile(n, PictureDetail::Standard, PictureShape::Standard),
                          state.workDir + workfiles::stagePhotoFile(n, PictureDetail::High, PictureShape::Standard),
                          state.workDir + workfiles::stagePhotoFile(n, PictureDetail::Standard, PictureShape::Wide),
                          state.workDir + workfiles::stagePhotoFile(n, PictureDetail::High, PictureShape::Wide)};
    };
    for (const QString& file : filesOf(row + 1)) QFile::remove(file);
    state.photos.removeAt(row);
    if (row < state.crops.size()) state.crops.removeAt(row);
    if (progress) progress(1);
    const int remaining = int(state.photos.size());
    for (int k = row + 1; k <= remaining; ++k) {
        const auto from = filesOf(k + 1), to = filesOf(k);
        for (std::size_t i = 0; i < from.size(); ++i) {
            QFile::remove(to[i]);
            QFile::rename(from[i], to[i]);
        }
        if (progress) progress(k);
    }
    return true;
}

int DeleteAllPhotoFiles(const QString& workDir, const DeleteProgress& progress) {
    QDir dir(workDir + workfiles::PhotoDir);
    int deleted = 0;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!file.fileName().endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) continue;
        if (!QFile::remove(file.filePath())) continue;
        // Progress and the count go by album pictures, not by their stage
        // pictures.
        if (file.fileName().contains(QStringLiteral("_stage")) || file.fileName().contains(QStringLiteral("_wide")))
            continue;
        ++deleted;
        if (progress) progress(deleted);
    }
    return deleted;
}

}  // namespace album
