#pragma once
// Rendering imported photographs into the album's normalised pictures.
//
// Every photo is drawn, upright and scaled to fit keeping its aspect, centred
// in an image box of 708 x 771 pixels that lies at (-120, -120) on a canvas of
// 468 x 531; the canvas is stored as "zpyjj/zpyjj" + n + ".jpg" (JPEG quality
// 90). All later stages use only these files.

#include "photos/photosizes.h"
#include "pm/result.h"
#include "shell/albumstate.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace album {


// The picture of the photo at `path` on the canvas. When the photo cannot be
// decoded the canvas shows a generic picture icon instead and `decodeError`
// receives the reason.
QImage RenderNormalisedPhoto(const QString& path, const QColor& background, QString* decodeError = nullptr);

struct NormaliseOutcome {
    bool decoded = false;  // false: the generic picture was stored
    QString decodeError;
    pm::Status written;    // writing the work file
};

// Renders the photo at `path` into "zpyjj/zpyjj" + n + ".jpg" of `workDir`.
NormaliseOutcome NormalisePhoto(const QString& workDir, const QString& path, int n, const QColor& background);

// The rows an imported photo gets: name = the file name without its last four
// characters; the crop row records the image box (-120, -120, 708, 771).
PhotoRow PhotoRowFor(const QString& path);
CropRow CropRowFor(const QString& path);

// True when the file lies directly in the root folder of its file system (a
// drive or a mounted medium).
bool LiesInRootFolder(const QString& path);

// Copies the file into `programDir` + "/Photo/" + m + ".jpg" with the smallest
// free m >= 1 and returns the copy's path; when the copy cannot be made, the
// original path.
QString RootPhotoCopy(const QString& programDir, const QString& path);

}  // namespace album
