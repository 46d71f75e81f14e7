// albumstudio-setup INSTALL_DIR: lays out the work folder for an installation.

#include "pm/workfolder.h"
#include "setup.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Exits with 2 on wrong usage and 1 on the first failing step; the work folder is laid out before
// any shortcut is written, so a shortcut failure leaves the work folder in place.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: albumstudio-setup INSTALL_DIR\n");
        return 2;
    }
    // The system directory is the base under which LayOutWorkFolder finds or creates the work
    // folder.
    auto systemDir = pm::SystemDirectory();
    if (!systemDir) {
        std::fprintf(stderr, "albumstudio-setup: %s\n", qPrintable(systemDir.error()));
        return 1;
    }
    auto result = setup::LayOutWorkFolder(QDir(args.at(1)).absolutePath(), *systemDir);
    if (!result) {
        std::fprintf(stderr, "albumstudio-setup: %s\n", qPrintable(result.error()));
        return 1;
    }
    std::printf("work folder: %s\n", qPrintable(result->workDir));
    auto folders = setup::UserShortcutFolders();
    if (!folders) {
        std::fprintf(stderr, "albumstudio-setup: %s\n", qPrintable(folders.error()));
        return 1;
    }
    // The install argument is made absolute here as well, so a relative argument resolves against
    // the current directory in both steps.
    auto shortcuts = setup::WriteShortcuts(QDir(args.at(1)).absolutePath(), *folders);
    if (!shortcuts) {
        std::fprintf(stderr, "albumstudio-setup: %s\n", qPrintable(shortcuts.error()));
        return 1;
    }
    for (const QString& path : *shortcuts) std::printf("shortcut: %s\n", qPrintable(path));
    return 0;
}
