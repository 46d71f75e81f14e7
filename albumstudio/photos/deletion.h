#pragma once
// Removing photos from the album: the work files and the rows of the photo
// list and the crop table, kept aligned (row i <-> "zpyjj/zpyjj" + (i + 1) +
// ".jpg").

#include "shell/albumstate.h"

#include <functional>

namespace album {

// Called after each step with the progress position (0 ... photo count).
using DeleteProgress = std::function<void(int position)>;

// Removes photo `row` (zero-based): its work file, its rows of both tables, and
// renames every following work file down by one number. When the work file is
// already missing the rows go all the same, so rows and files stay aligned.
// A row outside the table deletes nothing. Returns whether a photo was removed.
// `progress` runs after the removal and after each rename (the caller may pump
// events there).
bool DeletePhotoAt(AlbumState& state, int row, const DeleteProgress& progress = {});

// Deletes every ".jpg" file of the photo folder, reporting after each album
// picture (its stage pictures go unreported). Returns the number of album
// pictures deleted. The tables are left to the caller.
int DeleteAllPhotoFiles(const QString& workDir, const DeleteProgress& progress = {});

}  // namespace album
