/*
 * Decides where each file chooser opens and what a dropped file is. Chosen folders are stored per
 * FileKind under a "folders/..." key of an INI file in the user's generic config location.
 * StartFolder reads that key back, falling back to the kind's own folder and then the home folder,
 * and RememberFolder writes it. Dropped files are classified by lower-cased extension, with the
 * photo extensions taken from the photo chooser's filter.
 */
#include "shell/userfolders.h"

#include "photos/photoimport.h"
#include "shell/workfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace album {
namespace {

QString settingsKey(FileKind kind) {
    switch (kind) {
    case FileKind::Template:
        return QStringLiteral("folders/template");
    case FileKind::Outro:
        return QStringLiteral("folders/outro");
    case FileKind::Intro:
        return QStringLiteral("folders/intro");
    case FileKind::Photo:
        return QStringLiteral("folders/photo");
    case FileKind::Song:
        return QStringLiteral("folders/song");
    case FileKind::Lyric:
        return QStringLiteral("folders/lyric");
    case FileKind::Output:
        return QStringLiteral("folders/output");
    case FileKind::Album:
        return QStringLiteral("folders/album");
    }
    // Reached only for a value outside the listed kinds.
    return QString();
}

// The user's settings file, $XDG_CONFIG_HOME/Pelmaro/Pelmaro2012.conf. Its
// path is found on every use (QSettings' own user path is fixed at its first
// use), so a changed XDG_CONFIG_HOME is followed.
QString settingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Pelmaro/Pelmaro2012.conf");
}

QString userFolder(QStandardPaths::StandardLocation location) { return QStandardPaths::writableLocation(location); }

QString ownFolder(FileKind kind, const QString& installFolder) {
    const QDir install(installFolder);
    switch (kind) {
    case FileKind::Template:
        return install.filePath(installfiles::TemplatesFolder);
    case FileKind::Outro:
        return install.filePath(installfiles::OutroTemplatesFolder);
    case FileKind::Lyric:
        return install.filePath(installfiles::LyricsFolder);
    case FileKind::Photo:
        return userFolder(QStandardPaths::PicturesLocation);
    case FileKind::Song:
        return userFolder(QStandardPaths::MusicLocation);
    case FileKind::Intro:
    case FileKind::Output:
        return userFolder(QStandardPaths::MoviesLocation);
    case FileKind::Album:
        return userFolder(QStandardPaths::DocumentsLocation);
    }
    return QString();
}

// An empty path is rejected before any file lookup, so an unset setting or standard location falls
// through to the next choice.
bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// The lower-case extensions of a chooser filter's patterns ("*.jpg;*.png").
QStringList filterExtensions(const QString& filter) {
    QStringList extensions;
    // The filter alternates descriptions and pattern lists split by "|", so the patterns sit at
    // odd indexes: "Photos|*.jpg;*.PNG" gives "jpg" and "png", and a pattern lacking "*." adds
    // nothing.
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 1; i < parts.size(); i += 2)
        for (const QString& pattern : parts[i].split(u';', Qt::SkipEmptyParts))
            if (pattern.startsWith(QLatin1String("*."))) extensions << pattern.mid(2).toLower();
    extensions.removeDuplicates();
    return extensions;
}

}  // namespace

QString StartFolder(FileKind kind, const QString& installFolder) {
    // A fresh QSettings is opened on the path found now. A missing key reads as an empty string,
    // which isFolder rejects.
    const QString remembered = QSettings(settingsPath(), QSettings::IniFormat).value(settingsKey(kind)).toString();
    // cleanPath drops redundant separators and "." or ".." parts, so "/a/b/../c/" comes back as
    // "/a/c".
    if (isFolder(remembered)) return QDir::cleanPath(remembered);
    const QString own = ownFolder(kind, installFolder);
    if (isFolder(own)) return QDir::cleanPath(own);
    return QDir::homePath();
}

void RememberFolder(FileKind kind, const QString& chosenFile) {
    if (chosenFile.isEmpty()) return;
    const QFileInfo chosen(chosenFile);
    // A chosen folder is stored as itself and a file as its folder, resolved against the current
    // directory: "shots/a.jpg" under /home/u stores "/home/u/shots".
    const QString folder = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue(settingsKey(kind), folder);
    settings.sync();
}

DroppedKind KindOfDroppedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return DroppedKind::None;
    const QString extension = info.suffix().toLower();
    // Built once, on the first call, so drops accept just the extensions the photo chooser offers.
    // They are checked before the fixed ones below.
    static const QStringList photoExtensions = filterExtensions(kPhotoChooserFilter);
    if (photoExtensions.contains(extension)) return DroppedKind::Photo;
    if (extension == QLatin1String("mp3") || extension == QLatin1String("wav")) return DroppedKind::Song;
    if (extension == QLatin1String("lrc")) return DroppedKind::Lyric;
    if (extension == QLatin1String("avi")) return DroppedKind::Template;
    if (extension == QLatin1String("mpg")) return DroppedKind::Intro;
    return DroppedKind::None;
}

DroppedFiles SortDroppedFiles(const QStringList& paths) {
    DroppedFiles sorted;
    // Paths are classified one by one, so each list keeps drop order, and unrecognised paths land
    // in unknown rather than vanishing.
    for (const QString& path : paths) {
        switch (KindOfDroppedFile(path)) {
        case DroppedKind::Photo:
            sorted.photos << path;
            break;
        case DroppedKind::Song:
            sorted.songs << path;
            break;
        case DroppedKind::Lyric:
            sorted.lyrics << path;
            break;
        case DroppedKind::Template:
            sorted.templates << path;
            break;
        case DroppedKind::Intro:
            sorted.intros << path;
            break;
        case DroppedKind::None:
            sorted.unknown << path;
            break;
        }
    }
    return sorted;
}

}  // namespace album
