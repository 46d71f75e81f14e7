#include "pm/workfolder.h"

#include <QDir>
#include <QFileInfo>

namespace pm {

namespace {

// An absolute path from an environment variable, cleaned, or empty.
QString absoluteEnvPath(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

bool holdsMarker(const QString& folder) { return QFileInfo(folder + u'/' + kWorkFolderMarker).isDir(); }

}  // namespace

Result<QString> SystemDirectory() {
    const QString overrideDir = qEnvironmentVariable("ALBUMSTUDIO_SYSTEM_DIR");
    if (!overrideDir.isEmpty()) return QDir::cleanPath(overrideDir);
    const QString dataHome = absoluteEnvPath("XDG_DATA_HOME");
    if (!dataHome.isEmpty()) return dataHome;
    const QString home = absoluteEnvPath("HOME");
    if (!home.isEmpty()) return home + QStringLiteral("/.local/share");
    return makeError(QStringLiteral(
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
        if (!QFileInfo(candidate).isDir() || holdsMarker(candidate)) break;
    }
    WorkFolderChoice choice;
    choice.number = n;
    choice.folder = WorkFolderCandidate(systemDir, n);
    choice.usable = holdsMarker(choice.folder);
    return choice;
}

}  // namespace pm
