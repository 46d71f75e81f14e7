#pragma once
// The work-folder half of start-up: find the system folder and the work
// folder, then discard the previous run's working files.

#include "shell/albumstate.h"

#include <QString>

#include <functional>

namespace album {

struct StartupOutcome {
    bool ok = false;
    // When not ok: the message for the user (where the program looked).
    QString message;
};

// Sets state.systemDir and state.workDir, cleans the work folder and sets the
// album to its start values. Fails, touching no file, when the system folder
// cannot be determined or no usable work folder exists.
StartupOutcome PrepareWorkFolder(AlbumState& state, const std::function<void()>& pump);

}  // namespace album
