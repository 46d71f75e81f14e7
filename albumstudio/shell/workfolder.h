#pragma once
// Finding and cleaning the work folder.
//
// The work folder lies under the system folder: SystemDir + "/qorvix_" + N +
// "/". The installation creates it; the album maker only finds it.

#include "pm/result.h"

#include <QString>

#include <functional>

namespace album {

// The base folder of work folders: $ALBUMSTUDIO_SYSTEM_DIR if set, else
// $XDG_DATA_HOME, else ~/.local/share. An error when none can be determined
// (no variable set and no home folder), naming what was looked at.
pm::Result<QString> SystemDirectory();

struct WorkFolderChoice {
    int number = 0;    // the N chosen
    QString folder;    // SystemDir + "/qorvix_" + N + "/"
    bool usable = false;  // the folder holds "zpyjj"
};

// The folder SystemDir + "/qorvix_" + n, without the trailing "/".
QString WorkFolderCandidate(const QString& systemDir, int n);

// Walks N = 1, 2, ...: takes the first N whose folder does not exist, or whose
// folder holds "zpyjj". `pump` runs before each candidate (the GUI passes a
// call that processes pending events). The choice is usable only when the
// chosen folder holds "zpyjj".
WorkFolderChoice LocateWorkFolder(const QString& systemDir,
                                  const std::function<void()>& pump = {});

// Deletes the previous run's working files: the fixed list first, then every
// ".jpg" of "zpyjj", then every ".jpg" of "zhzp". Missing files are skipped and
// failures ignored; everything else in the folder stays.
void CleanWorkFolder(const QString& workDir);

}  // namespace album
