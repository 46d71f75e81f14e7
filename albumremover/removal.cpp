/*
 * Provides the uninstaller's removal steps: it reads the install folder recorded in the work
 * folder's settings file, decides whether that folder may be deleted, lists and removes shortcuts,
 * deletes trees without following links, and writes and starts a shell script that removes the
 * uninstaller's own file. CheckInstallDir runs its checks in a fixed order and stops at the first
 * that fails, so only a Deletable verdict carries a folder. DeleteTree opens the top folder once
 * and hands the descriptor to removeContents, which descends through descriptors rather than path
 * strings. WriteSelfRemovalScript writes what SelfRemovalScript builds with ShellQuote, and
 * StartSelfRemovalScript runs it.
 */
#include "removal.h"

#include "pm/inifile.h"
#include "pm/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <vector>

namespace remover {

namespace {

const QString kInstallSettings = QStringLiteral("azlj.ini");
const QString kInstallSettingsSection = QStringLiteral("azlj");
const QString kInstallSettingsKey = QStringLiteral("lj");

// An absolute path from an environment variable, or empty.
QString absoluteEnvPath(const char* name) {
    const QString value = qEnvironmentVariable(name);
    // A relative or empty value gives an empty result, so the caller falls back to its home-based
    // default; XDG_DATA_HOME="share" counts as unset.
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// The folder with links resolved when it exists, else its cleaned path.
QString resolvedFolder(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing guard folder is
    // still compared in cleaned absolute form, e.g. "/home/u/../u/w" as "/home/u/w".
    return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}

// True when `folder` is `inner` or one of its ancestors. Both are clean and
// absolute.
bool isSameOrAncestor(const QString& folder, const QString& inner) {
    // Root is an ancestor of everything; without this case the prefix would be "//", which matches
    // nothing.
    if (folder == QLatin1String("/")) return true;
    // The added "/" keeps "/opt/app" from counting as an ancestor of "/opt/apple".
    return inner == folder || inner.startsWith(folder + u'/');
}

// Removes everything inside the open folder `dirFd` (taking ownership of the
// descriptor). Entries are examined without following links; sub-folders are
// opened relative to their parent with O_NOFOLLOW, so a folder swapped for a
// link meanwhile is never entered.
bool removeContents(int dirFd) {
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        // The descriptor stays ours when fdopendir fails, so it is closed here; on success
        // closedir closes it.
        close(dirFd);
        return false;
    }
    // All names are read before anything is unlinked, so removals do not disturb the readdir walk.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const int fd = dirfd(dir);
    bool ok = true;
    for (const std::string& name : names) {
        struct stat info;
        // AT_SYMLINK_NOFOLLOW reports a link as a link, so a link to a folder takes the unlink
        // branch and its target is left alone.
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The child descriptor is handed over even when the recursion fails; an open that
            // fails (for instance a link swapped in, refused by O_NOFOLLOW) leaves the sub-folder
            // untouched.
            if (child < 0 || !removeContents(child)) ok = false;
            // Attempted even after a failure below; rmdir then fails on the remaining entries and
            // ok stays false.
            if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
        } else if (unlinkat(fd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

}  // namespace

QString ReadInstallDir(const QString& workFolder) {
    const auto ini = pm::IniFile::fromFile(workFolder + u'/' + kInstallSettings);
    if (!ini) return {};
    return ini->readString(kInstallSettingsSection, kInstallSettingsKey);
}

InstallDirCheck CheckInstallDir(const QString& installDir, const QString& programName,
                                const ProtectedFolders& protectedFolders) {
    InstallDirCheck check;
    // The folder is never set here, so a refused check carries no path to delete.
    const auto refuse = [&](InstallDirVerdict verdict, const QString& why) {
        check.verdict = verdict;
        check.message = QStringLiteral("安装文件夹“%1”%2, 没有删除它.").arg(installDir, why);
        return check;
    };
    if (installDir.isEmpty()) {
        check.verdict = InstallDirVerdict::NotRecorded;
        check.message = QStringLiteral("工作文件夹中没有安装文件夹的记录 (azlj.ini), 安装文件夹没有删除.");
        return check;
    }
    if (!QDir::isAbsolutePath(installDir))
        return refuse(InstallDirVerdict::NotAbsolute, QStringLiteral("不是绝对路径"));
    // cleanPath drops a trailing "/", so the link test looks at the link itself.
    const QFileInfo info(QDir::cleanPath(installDir));
    // Tested before exists(), which follows links: a dangling link would otherwise read as Missing
    // and a link to a folder as a folder.
    if (info.isSymLink()) return refuse(InstallDirVerdict::SymbolicLink, QStringLiteral("是一个符号链接"));
    if (!info.exists()) return refuse(InstallDirVerdict::Missing, QStringLiteral("不存在"));
    if (!info.isDir()) return refuse(InstallDirVerdict::NotAFolder, QStringLiteral("不是文件夹"));

    // Links in the ancestors are resolved; the guards and the deletion both use this form.
    const QString folder = info.canonicalFilePath();
    if (folder.isEmpty()) return refuse(InstallDirVerdict::Missing, QStringLiteral("不存在"));
    const struct {
        QString path;
        QString name;
    } guards[] = {
        {QStringLiteral("/"), QStringLiteral("是根文件夹")},
        {protectedFolders.home, QStringLiteral("是主文件夹或其上级文件夹")},
        {protectedFolders.systemDir, QStringLiteral("是系统文件夹或其上级文件夹")},
        {protectedFolders.workFolder, QStringLiteral("是工作文件夹或其上级文件夹")},
    };
    for (const auto& guard : guards) {
        // An empty guard, such as a work folder that was not found, protects nothing.
        if (guard.path.isEmpty()) continue;
        // A home of "/home/u" refuses "/home" and "/home/u" but allows "/home/u/app".
        if (isSameOrAncestor(folder, resolvedFolder(guard.path)))
            return refuse(InstallDirVerdict::ProtectedFolder, guard.name);
    }
    const QFileInfo program(folder + u'/' + programName);
    if (!program.isFile() || !program.isExecutable())
        return refuse(InstallDirVerdict::NoProgram, QStringLiteral("中没有程序 %1").arg(programName));

    check.verdict = InstallDirVerdict::Deletable;
    check.folder = folder;
    return check;
}

QList<Shortcut> ShortcutPaths(const QString& productName, const QString& home) {
    QString dataHome = absoluteEnvPath("XDG_DATA_HOME");
    // Without a usable XDG_DATA_HOME, home "/home/u" gives "/home/u/.local/share".
    if (dataHome.isEmpty()) dataHome = home + QStringLiteral("/.local/share");
    QString configHome = absoluteEnvPath("XDG_CONFIG_HOME");
    if (configHome.isEmpty()) configHome = home + QStringLiteral("/.config");
    const QString applications = dataHome + QStringLiteral("/applications/");
    return {
        {home + QStringLiteral("/Desktop/") + productName + QStringLiteral(".desktop"), ShortcutKind::File},
        {applications + productName + QStringLiteral("2012.desktop"), ShortcutKind::File},
        {applications + productName + QStringLiteral("2012"), ShortcutKind::Folder},
        {configHome + QStringLiteral("/autostart/") + productName + QStringLiteral("2012.desktop"), ShortcutKind::File},
    };
}

bool RemoveShortcut(const Shortcut& shortcut) {
    const QFileInfo info(shortcut.path);
    // exists() follows links, so a dangling link reads as missing; the isSymLink test keeps it
    // from being skipped.
    if (!info.exists() && !info.isSymLink()) return true;
    // DeleteTree also handles a file or a link found at a folder's place.
    if (shortcut.kind == ShortcutKind::Folder) return DeleteTree(shortcut.path);
    // A folder where a shortcut file belongs is not ours to delete.
    if (info.isDir() && !info.isSymLink()) return false;
    return QFile::remove(shortcut.path);
}

bool DeleteTree(const QString& path) {
    if (path.isEmpty()) return false;
    const QString clean = QDir::cleanPath(path);
    // Cleaning first means "/tmp/.." is refused as well, since it becomes "/".
    if (clean == QLatin1String("/")) return false;
    const QByteArray name = QFile::encodeName(clean);
    struct stat info;
    // lstat does not follow links, so a link, even to a folder, is unlinked.
    if (lstat(name.constData(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) return unlink(name.constData()) == 0;
    // O_NOFOLLOW makes the open fail if the folder was swapped for a link after lstat, so nothing
    // through the link is touched.
    const int fd = open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool contentsRemoved = removeContents(fd);
    // rmdir runs before the contents result is looked at, so it is tried even when some entries
    // remained; it then fails.
    return rmdir(name.constData()) == 0 && contentsRemoved;
}

QByteArray ShellQuote(const QByteArray& bytes) {
    QByteArray quoted = "'";
    for (const char c : bytes) {
        // Inside single quotes only the quote itself is special, so it is closed, escaped and
        // reopened: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    quoted += '\'';
    return quoted;
}

QByteArray SelfRemovalScript(const QString& programFile) {
    const QByteArray program = ShellQuote(QFile::encodeName(programFile));
    QByteArray script;
    script += "#!/bin/sh\n";
    // -h also catches a dangling link, which -e alone would miss.
    script += "while [ -e " + program + " ] || [ -h " + program + " ]; do\n";
    // A failed rm waits one second and the loop tries again until the file is gone.
    script += "rm -f -- " + program + " || sleep 1\n";
    script += "done\n";
    // The relative path relies on the working folder set by StartSelfRemovalScript.
    script += "rm -f ./" + QFile::encodeName(ScriptName) + "\n";
    return script;
}

pm::Result<QString> WriteSelfRemovalScript(const QString& programFile) {
    // The script lands beside the program file, in the folder that is the script's working folder.
    const QString path = QFileInfo(programFile).absolutePath() + u'/' + ScriptName;
    const QByteArray name = QFile::encodeName(path);
    // Unlinking first replaces an earlier script or link instead of writing
    // through it; O_EXCL | O_NOFOLLOW refuses anything that appears meanwhile.
    if (unlink(name.constData()) != 0 && errno != ENOENT)
        return pm::makeError(QStringLiteral("无法替换 %1: %2").arg(path, pm::systemErrorText(errno)));
    // With O_EXCL the open fails when anything, a link included, exists at the path.
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return pm::makeError(QStringLiteral("无法写入 %1: %2").arg(path, pm::systemErrorText(errno)));
    const QByteArray script = SelfRemovalScript(programFile);
    // fchmod sets 0700 even where the umask stripped bits from the mode given to open.
    bool ok = fchmod(fd, 0700) == 0;
    qsizetype written = 0;
    while (ok && written < script.size()) {
        const ssize_t n = write(fd, script.constData() + written, size_t(script.size() - written));
        // A write interrupted by a signal is retried; a zero-byte write counts as failure so the
        // loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else written += n;
    }
    // Saved before close, which can change errno.
    const int savedErrno = errno;
    if (close(fd) != 0) ok = false;
    if (!ok) {
        // A partly written script is removed so nothing half-finished is left to run.
        unlink(name.constData());
        return pm::makeError(QStringLiteral("无法写入 %1: %2").arg(path, pm::systemErrorText(savedErrno)));
    }
    return path;
}

bool StartSelfRemovalScript(const QString& scriptPath) {
    // The script is run by /bin/sh, so it needs no execute bit to start.
    return QProcess::startDetached(QStringLiteral("/bin/sh"), {scriptPath}, QFileInfo(scriptPath).absolutePath());
}

}  // namespace remover
