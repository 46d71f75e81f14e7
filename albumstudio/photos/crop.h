#pragma once
// The crop editor's geometry and file work, free of widgets.
//
// One meaning for a crop-table row ("x", "y", "width", "height"): a box in the
// coordinates of the album picture (468 x 531, origin at its top-left) in
// which the upright photo lies fitted keeping its aspect ratio and centred.
// Import writes the image box (-120, -120, 708, 771); the editor writes the
// crop movie's stage as its control shows it. The stored picture is always drawn from
// the photo's source file by that rule (ComposeAlbumPicture), so the same row
// always gives the same picture.
//
// On the editor's stage the crop frame stands for the album picture, scaled
// (it keeps the picture's 468 : 531 shape). The crop movie shows
// "jjzp/zpjj.jpg" stretched to its stage (kCropMovieStage), and its control
// shows that stage whole, keeping its shape. WriteCropMoviePhoto therefore
// writes the upright photo fitted and centred on a picture of the stage's
// size, and ControlOnStage gives the control the stage's shape: what the
// frame shows is then exactly what SaveCrop stores.

#include "photos/photoimport.h"
#include "photos/photosizes.h"
#include "pm/result.h"
#include "shell/albumstate.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace album {

// The album picture's shape, which the crop frame keeps.
inline constexpr QSize kAlbumPicture = kPhotoCanvas;

// The upright source is decoded no larger than this for cropping: enough for
// the frame's detail at the zoom slider's largest size.
inline constexpr QSize kCropSourceBox{2400, 2400};

// The crop frame on a stage of `stage` size, centred: the largest frame of the
// album picture's shape (468 : 531, height rounded) whose height is at most
// stage height - 20 and width at most stage width - 20, but never narrower
// than 160 unless the stage itself is narrower than 180.
QRect CropFrame(const QSize& stage);

struct SliderRange {
    int minimum = 0;
    int maximum = 0;
};

// The range of the left-right (or up-down) slider for a control extent
// `control` on a stage extent `stage`.
SliderRange PanRange(int control, int stage);

// "zpjj1" when `current` is anything but "zpjj1", else "zpjj2".
QString FlipCropMovieName(const QString& current);

// A crop-table row's box, in album-picture coordinates.
struct CropPlacement {
    QPoint offset;  // the box's top-left, relative to the album picture's top-left
    QSize size;     // the box's size
    QRect box() const { return QRect(offset, size); }
    friend bool operator==(const CropPlacement&, const CropPlacement&) = default;
};

// The framing of an untouched photo, written by import: the image box.
inline constexpr CropPlacement kImportPlacement{kPhotoBoxOffset, kPhotoBox};

// The crop table's placement of row `row` (the import framing when the texts
// are not numbers or the row does not exist).
CropPlacement PlacementOf(const AlbumState& state, int row);

// Writes a placement into crop-table row `row`; nothing for a row outside.
void StorePlacement(AlbumState& state, int row, const CropPlacement& placement);

// The photo of photo-list row `row`, read from its source file by content,
// upright and fitted into kCropSourceBox. An error naming the file when the
// row does not exist or the file cannot be decoded.
pm::Result<QImage> LoadCropSource(const AlbumState& state, int row);

// Writes the picture the crop movie shows, "jjzp/zpjj.jpg" of `workDir`: the
// upright photo fitted and centred on a kCropMovieStage picture filled with
// `background`.
pm::Status WriteCropMoviePhoto(const QString& workDir, const QImage& upright, const QColor& background);

// LoadCropSource and WriteCropMoviePhoto for row `row`. On an error the
// earlier "jjzp/zpjj.jpg" is left as it was.
pm::Status PrepareCropPhoto(const AlbumState& state, int row, const QColor& background = Qt::white);

// The size of the photo control for a zoom of `width` stage pixels: the crop
// movie stage's shape, so the control shows the photo without bands.
QSize CropControlSize(int width);

// Where to put the photo control on the stage (its rectangle, stage
// coordinates) so that the frame `frame` shows exactly the framing
// `placement` of an upright photo of size `photo`. The control has the crop
// movie stage's shape.
QRect ControlOnStage(const QRect& frame, const QSize& photo, const CropPlacement& placement);

// The framing the frame shows with the photo control at `control` (stage
// coordinates, any shape: the control shows the crop movie's stage fitted and
// centred), as a crop-table placement: the movie's stage as the control shows
// it, in album-picture coordinates, in which the upright photo of size
// `photo` lies fitted and centred, to within a stage pixel. `stored`
// is the framing the control was placed by: a control still exactly where
// ControlOnStage put it gives back `stored` itself, so saving without a change
// stores the same picture whatever the scale of the stage.
CropPlacement PlacementOnStage(const QRect& frame, const QSize& photo, const QRect& control,
                               const CropPlacement& stored);

// Draws the album picture (468 x 531) of `upright` framed by `placement`,
// writes it as "zpyjj/zpyjj" + (row + 1) + ".jpg" and records the placement in
// crop-table row `row`. Either both happen or neither: on an error the work
// file and the row are as they were.
pm::Status SaveCrop(AlbumState& state, int row, const QImage& upright, const CropPlacement& placement,
                    const QColor& background);

}  // namespace album
