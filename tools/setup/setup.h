#pragma once
// The installation step that follows copying the program files: the work
// folder with its sub-folders (found by the album maker's own rule, or created
// as the first free number; an existing one is refreshed, never duplicated),
// the shipped movies copied into it from the install folder, "azlj.ini"
// naming the install folder, and the desktop entries.

#include "pm/result.h"

#include <QString>
#include <QStringList>

namespace setup {

struct SetupResult {
    QString workDir;  // ends in "/"
};

// `installDir` must be an absolute path. `systemDir` is the base folder of
// work folders. The shipped movies come from installDir + "/data/workfolder";
// an error names a movie that is missing there or cannot be copied.
pm::Result<SetupResult> LayOutWorkFolder(const QString& installDir, const QString& systemDir);

// Where the desktop entries go, from the user's folders.
struct ShortcutFolders {
    QString desktop;       // ~/Desktop
    QString applications;  // $XDG_DATA_HOME/applications (default ~/.local/share/applications)
    QString autostart;     // $XDG_CONFIG_HOME/autostart (default ~/.config/autostart)
};
// From $HOME, $XDG_DATA_HOME and $XDG_CONFIG_HOME; an error without a home.
pm::Result<ShortcutFolders> UserShortcutFolders();

// Writes the desktop entries: the desktop and start-menu entries of the album
// maker, a programs folder holding entries for the album maker and the
// uninstaller, and a login entry that is installed disabled (Hidden=true), so
// the album maker does not start at every login unless the user enables it.
// Returns the files written.
pm::Result<QStringList> WriteShortcuts(const QString& installDir, const ShortcutFolders& folders);

// A path as the Exec key of a desktop entry holds it: quoted for the Exec
// rules, then escaped as a string value.
QString DesktopExecQuote(const QString& path);
// A text as a desktop entry's string value holds it (backslash escapes).
QString DesktopString(const QString& text);

}  // namespace setup
