#pragma once
// The work-folder half of start-up: find the system folder and the work
// folder, then discard the previous run's working files.

#include "pm/workfolder.h"
#include "shell/albumstate.h"

#include <QString>

#include <functional>
#include <memory>

namespace album {

// The album maker's name as a running program: its executable and the marker
// it holds while it runs.
inline const QString ProgramName = QStringLiteral("Pelmaro2012");

struct StartupOutcome {
    bool ok = false;
    // When not ok: the message for the user (where the program looked, or
    // that another album maker holds the folder).
    QString message{};
    // Another album maker holds the work folder (not ok).
    bool inUse = false;
    // When ok: this program's hold on the work folder, kept for as long as
    // it uses the folder.
    std::shared_ptr<pm::WorkFolderLock> hold{};
};

// Sets state.systemDir and state.workDir, takes the hold on the work folder,
// cleans it and sets the album to its start values. Fails, touching no file,
// when the system folder cannot be determined, no usable work folder exists,
// or another album maker holds the folder.
// The message when another album maker holds `folder`.
QString WorkFolderInUseMessage(const QString& folder);

StartupOutcome PrepareWorkFolder(AlbumState& state, const std::function<void()>& pump);

}  // namespace album
