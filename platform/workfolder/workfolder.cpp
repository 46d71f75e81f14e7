/*
 * Finds and holds a work folder. SystemDirectory picks the base folder from the environment.
 * LocateWorkFolder walks the numbered candidates under it. WorkFolderLock keeps an exclusive flock
 * on a lock file inside the chosen folder. The hold is the open descriptor itself: the destructor
 * closes it, and closing drops the lock. isWorkFolderInUse tests a folder by taking the lock and
 * letting it go at once.
 */
#include "pm/workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pm {

namespace {

// An absolute path from an environment variable, cleaned, or empty.
QString absoluteEnvPath(const char* name) {
    const QString value = qEnvironmentVariable(name);
    // A relative value is treated as unset, so the next source is tried.
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

bool holdsMarker(const QString& folder) { return QFileInfo(folder + u'/' + kWorkFolderMarker).isDir(); }

}  // namespace

Result<QString> SystemDirectory() {
    const QString overrideDir = qEnvironmentVariable("ALBUMSTUDIO_SYSTEM_DIR");
    // This override is only cleaned, never checked for being absolute, unlike XDG_DATA_HOME and
    // HOME below.
    if (!overrideDir.isEmpty()) return QDir::cleanPath(overrideDir);
    const QString dataHome = absoluteEnvPath("XDG_DATA_HOME");
    if (!dataHome.isEmpty()) return dataHome;
    const QString home = absoluteEnvPath("HOME");
    if (!home.isEmpty()) return home + QStringLiteral("/.local/share");
    return makeError(
        QStringLiteral("无法确定系统文件夹: 环境变量 ALBUMSTUDIO_SYSTEM_DIR、XDG_DATA_HOME 和 HOME 都没有设置."));
}

QString WorkFolderCandidate(const QString& systemDir, int n) {
    return systemDir + QStringLiteral("/qorvix_") + QString::number(n);
}

WorkFolderChoice LocateWorkFolder(const QString& systemDir, const std::function<void()>& pump) {
    int n = 1;
    for (;; ++n) {
        if (pump) pump();
        const QString candidate = WorkFolderCandidate(systemDir, n);
        // Example: qorvix_1 exists without the marker and qorvix_2 does not exist, so the walk
        // stops at N = 2, and the choice is not usable.
        if (!QFileInfo(candidate).isDir() || holdsMarker(candidate)) break;
    }
    WorkFolderChoice choice;
    choice.number = n;
    choice.folder = WorkFolderCandidate(systemDir, n);
    // The marker is checked again, because the loop also stops at a folder that does not exist.
    choice.usable = holdsMarker(choice.folder);
    return choice;
}

namespace {

QString lockPath(const QString& folder) {
    QString path = folder;
    // Both "folder" and "folder/" lead to the same lock file.
    if (!path.endsWith(u'/')) path += u'/';
    return path + kWorkFolderLockFile;
}

}  // namespace

WorkFolderLock::~WorkFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<WorkFolderLock>> WorkFolderLock::acquire(const QString& folder) {
    const QByteArray path = QFile::encodeName(lockPath(folder));
    // O_CREAT makes the lock file on first use. O_NOFOLLOW refuses a symbolic link at that path.
    // O_CLOEXEC keeps child programs from inheriting the descriptor and, with it, the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return makeError(QString::fromLocal8Bit(std::strerror(errno)));
    int locked = 0;
    // LOCK_NB makes a held lock fail at once instead of waiting; a call cut short by a signal is
    // retried.
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // errno is saved first, because close() may overwrite it.
        const int reason = errno;
        ::close(fd);
        // flock locks belong to the open file, so a second acquire in the same process, on a new
        // descriptor, also ends here.
        if (reason == EWOULDBLOCK) return makeError(kWorkFolderInUse);
        return makeError(QString::fromLocal8Bit(std::strerror(reason)));
    }
    return std::unique_ptr<WorkFolderLock>(new WorkFolderLock(fd));
}

bool isWorkFolderInUse(const QString& folder) {
    // The probe is destroyed on return, which releases any lock it took. An open that fails for
    // another reason counts as not in use.
    const Result<std::unique_ptr<WorkFolderLock>> probe = WorkFolderLock::acquire(folder);
    return !probe.ok() && probe.error() == kWorkFolderInUse;
}

}  // namespace pm
