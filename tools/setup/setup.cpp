/*
 * Lays out an installation after its files are copied. LayOutWorkFolder creates the work folder
 * and its sub-folders, replaces the shipped movies from the install folder, creates the
 * photo-copies folder and writes the settings file naming the install folder. UserShortcutFolders
 * resolves the desktop, applications and autostart folders from the environment. WriteShortcuts
 * writes desktop entries into them, quoting paths with DesktopExecQuote and escaping values with
 * DesktopString. Each step stops at its first error and keeps whatever it has already written.
 */
#include "setup.h"

#include "pm/inifile.h"
#include "pm/workfolder.h"
#include "shell/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace setup {

namespace {

const QString kProductName = QStringLiteral("Pelmaro");
const QString kProgram = QStringLiteral("Pelmaro2012");
const QString kUninstaller = QStringLiteral("albumremover");

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves any earlier file as it was.
pm::Status writeText(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return pm::makeError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

// exec must arrive already quoted; the work folder is escaped here, and extra is appended
// verbatim, so its lines must end in newlines.
QByteArray desktopEntry(const QString& name, const QString& comment, const QString& exec, const QString& workDir,
                        const QString& extra = QString()) {
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=%1\nComment=%2\nExec=%3\nPath=%4\n").arg(name, comment, exec, DesktopString(workDir));
    text += QStringLiteral("Icon=applications-multimedia\nTerminal=false\nCategories=AudioVideo;Video;Graphics;\n");
    text += extra;
    return text.toUtf8();
}

}  // namespace

// Only backslash, newline, tab and carriage return change: a path C:\x becomes C:\\x, and a line
// break becomes the two characters \n.
QString DesktopString(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\\') escaped += QStringLiteral("\\\\");
        else if (c == u'\n') escaped += QStringLiteral("\\n");
        else if (c == u'\t') escaped += QStringLiteral("\\t");
        else if (c == u'\r') escaped += QStringLiteral("\\r");
        else escaped += c;
    }
    return escaped;
}

QString DesktopExecQuote(const QString& path) {
    // Inside double quotes, `"`, `` ` ``, `$` and `\` take a backslash and "%"
    // is doubled (field codes); then the value is escaped as every string
    // value is, which doubles each backslash again.
    QString quoted;
    // For /opt/a$b the loop gives /opt/a\$b; DesktopString then doubles that backslash, so the
    // file holds "/opt/a\\$b".
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    return DesktopString(u'"' + quoted + u'"');
}

// A relative installDir fails before anything is created; the work folder comes from
// LocateWorkFolder under systemDir and gets a trailing slash.
pm::Result<SetupResult> LayOutWorkFolder(const QString& installDir, const QString& systemDir) {
    if (!QDir::isAbsolutePath(installDir))
        return pm::makeError(QStringLiteral("the install folder must be an absolute path: %1").arg(installDir));
    const pm::WorkFolderChoice located = pm::LocateWorkFolder(systemDir);
    const QString folder = located.folder + u'/';
    QDir root;
    for (const QString& sub : album::workfiles::subFolders()) {
        const QString path = folder + sub;
        // mkpath succeeds on folders that already exist, so running the setup again refreshes the
        // work folder instead of failing.
        if (!root.mkpath(path)) return pm::makeError(QStringLiteral("cannot create %1").arg(path));
    }
    // The shipped movies, replacing those of an earlier installation.
    const QString source = QDir::cleanPath(installDir) + u'/' + album::installfiles::ShippedMoviesFolder + u'/';
    for (const QString& movie : album::workfiles::shippedMovies()) {
        // Checked first so the error names the missing source; the old copy is removed because
        // QFile::copy does not overwrite.
        if (!QFile::exists(source + movie))
            return pm::makeError(QStringLiteral("the installation lacks %1").arg(source + movie));
        QFile::remove(folder + movie);
        if (!QFile::copy(source + movie, folder + movie))
            return pm::makeError(QStringLiteral("cannot copy %1 into %2").arg(movie, folder));
    }
    // The folder for copies of photos imported from a drive's root.
    const QString photoCopies = QDir::cleanPath(installDir) + u'/' + album::installfiles::RootPhotoCopies;
    if (!root.mkpath(photoCopies)) return pm::makeError(QStringLiteral("cannot create %1").arg(photoCopies));
    // The settings file holds one section whose single key is the cleaned install folder.
    const QByteArray bytes = pm::writeIniSection(album::workfiles::InstallSettingsSection,
                                                 {{album::workfiles::InstallSettingsKey, QDir::cleanPath(installDir)}});
    if (auto status = writeText(folder + album::workfiles::InstallSettings, bytes); !status)
        return pm::makeError(status.error());
    return SetupResult{folder};
}

// HOME must be set and absolute; each XDG variable is used only when absolute, otherwise the
// default under HOME applies, so HOME=/home/u with XDG_DATA_HOME unset gives
// /home/u/.local/share/applications.
pm::Result<ShortcutFolders> UserShortcutFolders() {
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) return pm::makeError(QStringLiteral("HOME is not set"));
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) data = home + QStringLiteral("/.local/share");
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = home + QStringLiteral("/.config");
    return ShortcutFolders{home + QStringLiteral("/Desktop"), data + QStringLiteral("/applications"),
                           config + QStringLiteral("/autostart")};
}

// Writes the five entries in order, creating each folder as needed; an error stops the loop and
// leaves the earlier entries written.
pm::Result<QStringList> WriteShortcuts(const QString& installDir, const ShortcutFolders& folders) {
    const QString dir = QDir::cleanPath(installDir);
    const QString program = DesktopExecQuote(dir + u'/' + kProgram);
    const QString uninstaller = DesktopExecQuote(dir + u'/' + kUninstaller);
    const QString name = QStringLiteral("《%1》2012 电子相册").arg(kProductName);
    const QString comment = QStringLiteral("把照片和歌曲做成电子相册视频");
    // A sub-folder of applications named after the program, holding the entries for both the
    // program and the uninstaller.
    const QString programs = folders.applications + u'/' + kProgram;
    const struct {
        QString path;
        QByteArray text;
    } entries[] = {
        {folders.desktop + u'/' + kProductName + QStringLiteral(".desktop"), desktopEntry(name, comment, program, dir)},
        {folders.applications + u'/' + kProgram + QStringLiteral(".desktop"),
         desktopEntry(name, comment, program, dir)},
        {programs + u'/' + kProgram + QStringLiteral(".desktop"), desktopEntry(name, comment, program, dir)},
        {programs + u'/' + kUninstaller + QStringLiteral(".desktop"),
         desktopEntry(QStringLiteral("卸载《%1》2012").arg(kProductName), QStringLiteral("删除电子相册程序和它的文件"),
                      uninstaller, dir)},
        // Installed switched off: starting the album maker at every login is
        // not what a user installing it asks for.
        {folders.autostart + u'/' + kProgram + QStringLiteral(".desktop"),
         desktopEntry(name, comment, program, dir, QStringLiteral("Hidden=true\nX-GNOME-Autostart-enabled=false\n"))},
    };
    QStringList written;
    for (const auto& entry : entries) {
        if (!QDir().mkpath(QFileInfo(entry.path).absolutePath()))
            return pm::makeError(QStringLiteral("cannot create the folder of %1").arg(entry.path));
        if (auto status = writeText(entry.path, entry.text); !status) return pm::makeError(status.error());
        // Adds the owner execute bit to the existing permissions; some desktops treat a
        // non-executable entry file as untrusted.
        QFile::setPermissions(entry.path, QFile::permissions(entry.path) | QFile::ExeOwner);
        written << entry.path;
    }
    return written;
}

}  // namespace setup
