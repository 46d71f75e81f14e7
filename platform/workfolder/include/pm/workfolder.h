#pragma once
// The work-folder rule. Work folders lie under the system folder as
// SystemDir + "/qorvix_" + N; the installation creates one, and the album
// maker, the setup program and the uninstaller find it by the same walk.

#include "pm/result.h"

#include <QString>

#include <functional>
#include <memory>

namespace pm {

// The sub-folder that marks a work folder as one of ours.
inline const QString kWorkFolderMarker = QStringLiteral("zpyjj");

// The base folder of work folders: $ALBUMSTUDIO_SYSTEM_DIR if set, else an
// absolute $XDG_DATA_HOME, else $HOME + "/.local/share". An error naming what
// was looked at when none can be determined.
Result<QString> SystemDirectory();

// SystemDir + "/qorvix_" + n, without a trailing "/".
QString WorkFolderCandidate(const QString& systemDir, int n);

struct WorkFolderChoice {
    int number = 0;       // the N chosen
    QString folder;       // WorkFolderCandidate(systemDir, number), no trailing "/"
    bool usable = false;  // the folder holds the marker sub-folder
};

// Walks N = 1, 2, ...: takes the first N whose folder does not exist, or whose
// folder holds the marker sub-folder. `pump` runs before each candidate (a
// window passes a call that processes pending events). The choice is usable
// only when the chosen folder holds the marker.
WorkFolderChoice LocateWorkFolder(const QString& systemDir, const std::function<void()>& pump = {});

// The file in a work folder that the album maker holding the folder keeps
// locked.
inline const QString kWorkFolderLockFile = QStringLiteral("zhanyong.lock");

// One album maker's hold on a work folder, for as long as the object lives.
// The hold is an advisory lock on kWorkFolderLockFile that the system drops
// whenever the holder ends, also by a crash or a kill, so no stale hold ever
// keeps a folder from its next user.
class WorkFolderLock {
public:
    ~WorkFolderLock();
    WorkFolderLock(const WorkFolderLock&) = delete;
    WorkFolderLock& operator=(const WorkFolderLock&) = delete;

    // Takes the hold on `folder` (with or without a trailing "/"). Fails with
    // WorkFolderInUse when another album maker holds it, or with the system's
    // reason when the lock file cannot be opened.
    static Result<std::unique_ptr<WorkFolderLock>> acquire(const QString& folder);

private:
    explicit WorkFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The error text of acquire() when the folder is held by another album maker.
inline const QString kWorkFolderInUse = QStringLiteral("in use");

// Whether another album maker holds `folder` now.
bool isWorkFolderInUse(const QString& folder);

}  // namespace pm
