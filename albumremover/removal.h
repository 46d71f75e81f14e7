#pragma once
// What the uninstaller removes and how: finding the work folder, reading and
// checking the recorded install folder, the shortcut locations, deleting a
// tree without following symbolic links, and the self-removal script.
//
// The uninstaller links no album code: the work folder is found by the shared
// platform rule (pm/workfolder.h) that the album maker and its setup use too.

#include "pm/result.h"
#include "pm/workfolder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace remover {

// The install folder recorded by the installation: key "lj" of section "azlj"
// in the work folder's "azlj.ini" (GBK). Empty when the file or key is missing.
QString ReadInstallDir(const QString& workFolder);

enum class InstallDirVerdict {
    Deletable,
    NotRecorded,  // empty
    NotAbsolute,
    Missing,
    NotAFolder,
    SymbolicLink,
    ProtectedFolder,  // "/", the home folder, the system folder, the work folder or an ancestor of one
    NoProgram,        // the album maker's program file is not directly in it
};

// Folders that an install folder must never be, nor contain.
struct ProtectedFolders {
    QString home;
    QString systemDir;
    QString workFolder;
};

struct InstallDirCheck {
    InstallDirVerdict verdict = InstallDirVerdict::NotRecorded;
    QString folder;   // the resolved folder to delete when Deletable
    QString message;  // for the user, when not Deletable
};

// Decides whether `installDir` may be deleted: it must be an absolute path to
// an existing folder that is not itself a symbolic link, is none of the
// protected folders nor an ancestor of one (compared after resolving links),
// and holds an executable file named `programName` directly in it.
InstallDirCheck CheckInstallDir(const QString& installDir, const QString& programName,
                                const ProtectedFolders& protectedFolders);

enum class ShortcutKind { File, Folder };

struct Shortcut {
    QString path;
    ShortcutKind kind;
};

// The four shortcut locations in removal order: desktop, start menu, programs
// folder, startup. `home` is the user's home folder; $XDG_DATA_HOME and
// $XDG_CONFIG_HOME are honoured when set to absolute paths.
QList<Shortcut> ShortcutPaths(const QString& productName, const QString& home);

// Removes one shortcut: a file (or a link) is unlinked, a folder is deleted as
// a tree. Missing items are skipped; returns false only when something that
// exists could not be removed.
bool RemoveShortcut(const Shortcut& shortcut);

// Deletes `path` and, when it is a real folder, everything below it. Symbolic
// links are removed as links, never followed, also when `path` itself is one.
// Goes on past entries that cannot be removed. Refuses "/" and an empty path.
// Returns true when everything was removed.
bool DeleteTree(const QString& path);

// The name of the self-removal script, written beside the uninstaller.
inline const QString ScriptName = QStringLiteral("delme.sh");

// `bytes` as one POSIX shell word: in single quotes, each ' written as '\''.
QByteArray ShellQuote(const QByteArray& bytes);

// The five-line POSIX sh script that removes `programFile`, retrying until it
// is gone, and then removes ./delme.sh from its working folder.
QByteArray SelfRemovalScript(const QString& programFile);

// Writes the script into the folder of `programFile` with mode 0700, replacing
// an earlier one (an earlier link is replaced, never written through).
// Returns the script's path.
pm::Result<QString> WriteSelfRemovalScript(const QString& programFile);

// Starts `/bin/sh scriptPath` detached, with the script's folder as working
// folder so that its last line removes the script itself.
bool StartSelfRemovalScript(const QString& scriptPath);

}  // namespace remover
