#include "shell/workfolder.h"

#include "shell/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace album {

pm::Result<QString> SystemDirectory() {
    const QString overrideDir = qEnvironmentVariable("ALBUMSTUDIO_SYSTEM_DIR");
    if (!overrideDir.isEmpty()) return QDir::cleanPath(overrideDir);
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome)) return QDir::cleanPath(dataHome);
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home)) return QDir::cleanPath(home + QStringLiteral("/.local/share"));
    return pm::makeError(QStringLiteral(
        "无法确定系统文件夹: 环境变量 ALBUMSTUDIO_SYSTEM_DIR、XDG_DATA_HOME 和 HOME 都没有设置."));
}

QString WorkFolderCandidate(const QString& systemDir, int n) {
    return systemDir + QStringLiteral("/qorvix_") + QString::number(n);
}

WorkFolderChoice LocateWorkFolder(const QString& systemDir, const std::function<void()>& pump) {
    int n = 1;
    for (;; ++n) {
        if (pump) pump();
        const QString candidate = WorkFolderCandidate(systemDir, n);
        if (!QFileInfo(candidate).isDir()) break;
        if (QFileInfo(candidate + u'/' + workfiles::PhotoDir).isDir()) break;
    }
    WorkFolderChoice choice;
    choice.number = n;
    choice.folder = WorkFolderCandidate(systemDir, n) + u'/';
    choice.usable = QFileInfo(choice.folder + workfiles::PhotoDir).isDir();
    return choice;
}

namespace {

void deleteJpegFiles(const QString& folder) {
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files)
        if (file.fileName().endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
            QFile::remove(file.filePath());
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
