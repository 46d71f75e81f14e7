#pragma once
// Cleaning the work folder. Which folder it is follows the shared rule of
// pm/workfolder.h; the installation creates it, the album maker only finds it.

#include <QString>

namespace album {

// Deletes the previous run's working files: the fixed list first, then every
// ".jpg" of "zpyjj", then every ".jpg" of "zhzp". Missing files are skipped and
// failures ignored; everything else in the folder stays.
void CleanWorkFolder(const QString& workDir);

}  // namespace album
