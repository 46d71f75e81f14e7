/*
 * Removes the previous run's files by fixed name, then by extension in the photo and effects
 * folders.
 */
#include "shell/workfolder.h"

#include "shell/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace album {

namespace {

void deleteJpegFiles(const QString& folder) {
    QDir dir(folder);
    // Hidden and system files are listed too, and the suffix test ignores case, so "A.JPG" is
    // removed while a ".jpeg" file stays.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files)
        if (file.fileName().endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) QFile::remove(file.filePath());
}

}  // namespace

void CleanWorkFolder(const QString& workDir) {
    for (const QString& name : workfiles::startupDeletions()) {
        const QString path = workDir + name;
        if (QFileInfo::exists(path)) QFile::remove(path);
    }
    deleteJpegFiles(workDir + workfiles::PhotoDir);
    deleteJpegFiles(workDir + workfiles::EffectsDir);
}

}  // namespace album
