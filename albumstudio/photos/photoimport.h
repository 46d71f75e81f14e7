#pragma once
// Rendering imported photographs into the album's normalised pictures.
//
// Every photo is drawn, upright and scaled to fit keeping its aspect, centred
// in an image box of 708 x 771 pixels that lies at (-120, -120) on a canvas of
// 468 x 531; the canvas is stored as "zpyjj/zpyjj" + n + ".jpg" (JPEG quality
// 90). Beside it the whole photo is kept in its stage pictures
// (stagepicture.h), which our own effects movies show. All later stages use
// only these files.

#include "photos/photosizes.h"
#include "pm/result.h"
#include "shell/albumstate.h"
#include "shell/workfiles.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace album {

// The photo chooser's filter ("description|patterns" pairs): every kind the
// photo renderer reads, in both letter cases, and any file at all, since a
// photo is read by its content whatever its name.
inline const QString kPhotoChooserFilter = QStringLiteral(
    "照片(jpg, png, bmp, gif, webp, tif, heic)|"
    "*.jpg;*.jpeg;*.jpe;*.png;*.bmp;*.gif;*.webp;*.tif;*.tiff;*.heic;*.heif;"
    "*.JPG;*.JPEG;*.JPE;*.PNG;*.BMP;*.GIF;*.WEBP;*.TIF;*.TIFF;*.HEIC;*.HEIF|"
    "所有文件|*");

// Where the upright photo lies on the canvas when drawn into `box` (canvas
// coordinates): fitted keeping its aspect ratio and centred, in whole pixels.
QRect PhotoRectIn(const QSize& photo, const QRect& box);

// The album picture (468 x 531, filled with `background`) showing the upright
// photo `upright` fitted and centred in `box`. Import draws into the image box
// (-120, -120, 708 x 771); the crop editor into the photo's crop box.
QImage ComposeAlbumPicture(const QImage& upright, const QRect& box, const QColor& background);

struct RenderedAlbumPicture {
    QImage picture;           // the canvas, always 468 x 531
    QImage upright;           // the photo upright, fitted into the image box
    bool decoded = false;     // false: the canvas shows the generic picture icon
    bool incomplete = false;  // the file was cut short: the part read is shown
    QString decodeError;      // why it was not decoded
};

// The picture of the photo at `path` on the canvas. When the photo cannot be
// decoded the canvas shows a generic picture icon instead.
RenderedAlbumPicture RenderNormalisedPhoto(const QString& path, const QColor& background);

struct NormaliseOutcome {
    bool decoded = false;     // false: the generic picture was stored
    bool incomplete = false;  // decoded, but the file ends early: the part read was stored
    QString decodeError;
    pm::Status written;  // writing the work file
};

// Renders the photo at `path` into "zpyjj/zpyjj" + n + ".jpg" of `workDir`,
// and the whole photo into its standard stage picture of `shape` (that of
// the loaded template, so that import makes only the picture it shows).
NormaliseOutcome NormalisePhoto(const QString& workDir, const QString& path, int n, const QColor& background,
                                workfiles::PictureShape shape = workfiles::PictureShape::Standard);

// What went wrong in one import run, gathered photo by photo, and the message
// that ends the run.
struct ImportProblems {
    QStringList unreadable;  // stored as the generic picture, or not stored at all
    QStringList incomplete;  // cut short: the part that could be read was stored

    // Files `chosenPath` under the list its outcome belongs to, if any.
    void add(const QString& chosenPath, const NormaliseOutcome& outcome);
    // The text of the end-of-import message; empty when every photo came in whole.
    QString message() const;
};

// The rows an imported photo gets: name = the file name without its
// extension (NameWithoutExtension); the crop row records the image box
// (-120, -120, 708, 771).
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
