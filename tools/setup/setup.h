#pragma once
// The installation step that follows copying the program files: the work
// folder with its sub-folders (found by the album maker's own rule, or created
// as the first free number; an existing one is refreshed, never duplicated)
// and "azlj.ini" naming the install folder.

#include "pm/result.h"

#include <QString>

namespace setup {

struct SetupResult {
    QString workDir;  // ends in "/"
};

// `installDir` must be an absolute path. `systemDir` is the base folder of
// work folders.
pm::Result<SetupResult> LayOutWorkFolder(const QString& installDir, const QString& systemDir);

}  // namespace setup
