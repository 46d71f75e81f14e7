#pragma once
// Dealing the album's photos into the effects movie's picture files.
//
// The album's photos are "zpyjj/zpyjj" + n + ".jpg" (n = 1, 2, ...); the
// effects movie shows "zhzp/tupian" + k + ".jpg" (k = 1 ... count). A deal
// advances a cursor once per picture file and wraps it to photo 1 when the
// next photo does not exist, so photos are dealt in turn, cyclically. Callers
// set the cursor to 0 before the first deal of a run.

#include "shell/albumstate.h"
#include "shell/workfiles.h"

#include <QString>

#include <functional>

namespace album {

// Moves `cursor` on to the next photo of `workDir`, back to photo 1 when
// there is no next one.
void AdvancePhotoCursor(const QString& workDir, int& cursor);

// Copies `count` photos into picture files 1 ... `count` of `workDir` (which
// ends in "/"), overwriting them, advancing `cursor` as described above; each
// photo's stage picture of `detail` and `shape` goes beside its picture file,
// as "zhzp/tupian" + k + "_stage.jpg" (one name for every shape), for the
// effects movies that show those. With
// no photo to copy (no photos at all) a picture file stays as it was; a copy
// that fails (a full disk) is skipped. The cursor advances either way.
// `afterEach`, when given, runs after each picture file (to keep a window
// answering).
void DealPhotos(const QString& workDir, int count, int& cursor, const std::function<void()>& afterEach = {},
                workfiles::PictureDetail detail = workfiles::PictureDetail::Standard,
                workfiles::PictureShape shape = workfiles::PictureShape::Standard);

// The stage pictures an output of picture clarity `clarity` deals: the larger
// ones for the clarities above the standard one.
workfiles::PictureDetail PictureDetailFor(const QString& clarity);

// Deletes every ".jpg" of the effects folder "zhzp" of `workDir`; missing
// files and failures are skipped. `afterEach`, when given, runs after each
// file. Returns how many went.
int DeletePictureFiles(const QString& workDir, const std::function<void()>& afterEach = {});

// The album's deal: as many picture files as the first group's photo count,
// driven by `state.photoCursor`, with the stage pictures of the shape the
// loaded template shows. Does nothing when no template groups are loaded.
void DealPhotos(AlbumState& state, workfiles::PictureDetail detail = workfiles::PictureDetail::Standard);

}  // namespace album
