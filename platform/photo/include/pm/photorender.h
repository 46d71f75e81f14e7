#pragma once
// The photo renderer: draws a photograph into a box of fixed size the way a
// file manager's thumbnailer does. The JPEG is decoded with DCT-domain
// downscaling (never below the size the box needs), turned upright by its EXIF
// orientation, scaled to fit the box keeping its aspect ratio and centred.

#include "pm/result.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace pm {

// The EXIF orientation tag (1 to 8) of a JPEG held in memory, read from its
// APP1 "Exif" segment. 1 (upright) when the file has none or it cannot be read.
int exifOrientation(const QByteArray& jpegBytes);

// Turns a picture stored with EXIF `orientation` (1 to 8) upright.
QImage applyExifOrientation(const QImage& stored, int orientation);

// The size of `picture` scaled to fit `box` keeping its aspect ratio (at least
// one pixel in each direction).
QSize fitInto(const QSize& picture, const QSize& box);

// Decodes the JPEG file at `path` and returns it upright and scaled to fit
// `box`. The result is exactly the fitted size, not the box. An error naming
// the file when it cannot be read or decoded.
Result<QImage> renderPhoto(const QString& path, const QSize& box);

// The same for a JPEG already in memory.
Result<QImage> renderPhotoBytes(const QByteArray& jpegBytes, const QSize& box);

// A generic picture icon (a framed landscape) of `size`, drawn for a file that
// cannot be decoded.
QImage genericPictureIcon(const QSize& size);

}  // namespace pm
