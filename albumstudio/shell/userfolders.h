#pragma once
// Where the file choosers start, and what a file dropped on the main window
// is. Each kind of file starts in the folder that holds such files (the
// install's template folders, the user's Pictures, Music and Videos folders)
// until the user has chosen one; from then on the folder of the last choice,
// kept in the user's settings between runs.

#include <QString>
#include <QStringList>

namespace album {

enum class FileKind {
    Template,  // album templates (.avi)
    Outro,     // outro templates
    Intro,     // intro movies
    Photo,
    Song,
    Lyric,
    Output,  // produced albums
    Album,   // album files
};

// The folder a chooser for `kind` starts in: the remembered one while it
// exists, else the kind's own folder (under `installFolder` for templates,
// outros and lyrics; the XDG user folders for the rest), else the home folder.
QString StartFolder(FileKind kind, const QString& installFolder);
// Remembers the folder of `chosenFile` for `kind`.
void RememberFolder(FileKind kind, const QString& chosenFile);

// What a dropped file is, by its name: the same extensions the choosers
// offer. None for a file no command imports.
enum class DroppedKind { None, Photo, Song, Lyric, Template, Intro };
DroppedKind KindOfDroppedFile(const QString& path);

// Dropped files sorted by kind, each list in the order dropped.
struct DroppedFiles {
    QStringList photos;
    QStringList songs;
    QStringList lyrics;
    QStringList templates;
    QStringList intros;
    QStringList unknown;
};
DroppedFiles SortDroppedFiles(const QStringList& paths);

}  // namespace album
