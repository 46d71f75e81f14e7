/*
 * Resets the album to its start values, carrying only the two folder paths across.
 */
#include "shell/albumstate.h"

namespace album {

void AlbumState::Start() {
    const QString keepSystemDir = systemDir;
    const QString keepWorkDir = workDir;
    *this = AlbumState{};
    systemDir = keepSystemDir;
    workDir = keepWorkDir;
}

}  // namespace album
