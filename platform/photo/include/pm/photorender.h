#pragma once
// The photo renderer: draws a photograph into a box of fixed size the way a
// file manager's thumbnailer does. The file's kind is told by its content,
// never by its name: JPEG is decoded with libjpeg (DCT-domain downscaling,
// never below the size the box needs) and turned upright by its EXIF
// orientation; HEIC/HEIF through libheif, upright by the file's own rotation
// and mirroring; PNG, BMP, GIF, WebP, TIFF and whatever else Qt's image
// readers know through those (TIFF upright by its orientation tag). The
// picture is then scaled to fit the box keeping its aspect ratio.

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

// A photo as the renderer hands it over.
struct RenderedPhoto {
    // Upright, exactly the size of the upright photo fitted into the box (not
    // the box; with Fit::ShrinkOnly no larger than the photo). May carry alpha (a PNG, GIF or WebP with transparency).
    QImage image;
    // The file ends before its picture does (a JPEG cut short): the part that
    // was read is in `image`, the rest is filled.
    bool incomplete = false;
};

// How a photo meets its box: scaled to fit it, or only made smaller when it
// is larger (a smaller photo keeps its own pixels).
enum class Fit { Box, ShrinkOnly };

// Decodes the photo file at `path` and returns it upright and scaled to fit
// `box`. An error naming the file when it cannot be read or decoded.
Result<RenderedPhoto> renderPhoto(const QString& path, const QSize& box, Fit fit = Fit::Box);

// The same for a photo file already in memory.
Result<RenderedPhoto> renderPhotoBytes(const QByteArray& bytes, const QSize& box, Fit fit = Fit::Box);

// A generic picture icon (a framed landscape) of `size`, drawn for a file that
// cannot be decoded.
QImage genericPictureIcon(const QSize& size);

}  // namespace pm
