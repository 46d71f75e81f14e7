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
// A box may also be measured in another frame: the stage's shape, when the
// loaded template shows stage pictures (stagepicture.h). The row then names
// that frame ("WxH" in its "frame" text) and both the album picture and the
// stage pictures show exactly the framed area.
//
// On the editor's stage the crop frame stands for the frame, scaled (it keeps
// the frame's shape). The crop movie shows
// "jjzp/zpjj.jpg" stretched to its stage (kCropMovieStage), and its control
// shows that stage whole, keeping its shape. WriteCropMoviePhoto therefore
// writes the upright photo fitted and centred on a picture of the stage's
// size, and ControlOnStage gives the control the stage's shape: what the
// frame shows is then exactly what SaveCrop stores.

#include "photos/photoimport.h"
#include "photos/photosizes.h"
#include "photos/stagepicture.h"
#include "pm/result.h"
#include "shell/albumstate.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace album {

// The album picture's shape, which the crop frame keeps.
inline constexpr QSize kAlbumPicture = kPhotoCanvas;

// The upright source is decoded no larger than this for cropping: enough for
// the frame's detail at the zoom slider's largest size.
inline constexpr QSize kCropSourceBox{2400, 2400};

// The crop frame on a stage of `stage` size, centred: the largest frame of the
// shape of `space` (the album picture's, 468 : 531, unless told; height
// rounded) whose height is at most stage height - 20 and width at most stage
// width - 20, but never narrower than 160 unless the stage itself is narrower
// than 180.
QRect CropFrame(const QSize& stage, const QSize& space = kAlbumPicture);

// The frame a crop is made in for the loaded template: the album picture
// (468 x 531), or, for a template that shows stage pictures, the stage's
// shape measured at kStageFrameSpace's width.
QSize CropFrameSpace(const AlbumState& state);
// The frame of a stage of `shape`, measured at kStageFrameSpace's width.
QSize StageFrameSpace(const QSize& shape);

struct SliderRange {
    int minimum = 0;
    int maximum = 0;
};

// The editor's sliders, in stage pixels: the control's left and top edges
// over the positions that keep the photo control under the frame's centre,
// and its width from a third of the frame's width to six times it.
struct CropSliderRanges {
    SliderRange horizontal;
    SliderRange vertical;
    SliderRange zoom;
};
CropSliderRanges CropSliders(const QRect& frame, const QRect& control);

// The control `control` given `size`, zoomed about `centre`: the point of the
// control under `centre` stays there.
QRect ZoomAbout(const QRect& control, const QSize& size, const QPoint& centre);

// "zpjj1" when `current` is anything but "zpjj1", else "zpjj2".
QString FlipCropMovieName(const QString& current);

// A crop-table row's box, in the coordinates of its frame.
struct CropPlacement {
    QPoint offset;               // the box's top-left, relative to the frame's top-left
    QSize size;                  // the box's size
    QSize space = kPhotoCanvas;  // the frame's size: the album picture's, or another shape's
    QRect box() const { return QRect(offset, size); }
    friend bool operator==(const CropPlacement&, const CropPlacement&) = default;
};

// The framing of an untouched photo, written by import: the image box. Its
// stage pictures show the whole photo.
inline constexpr CropPlacement kImportPlacement{kPhotoBoxOffset, kPhotoBox};

// The crop table's placement of row `row` (the import framing when the texts
// are not numbers or the row does not exist).
CropPlacement PlacementOf(const AlbumState& state, int row);
// The same for a row's texts.
CropPlacement PlacementOfRow(const CropRow& crop);

// Writes a placement into crop-table row `row`; nothing for a row outside.
void StorePlacement(AlbumState& state, int row, const CropPlacement& placement);

// What the stage pictures of a placement show: the whole photo for the
// import framing, else the framed area.
PhotoFraming StageFramingOf(const CropPlacement& placement);

// The placement that shows, in frame `space`, what the pictures of that
// frame show of an upright photo of size `photo` framed by `placement`: the
// placement itself when it is in that frame.
CropPlacement PlacementInSpace(const CropPlacement& placement, const QSize& photo, const QSize& space);

// What the stage pictures of frame `space` show of an upright photo of size
// `photo` framed by `placement`: a crop in the album picture's frame or in
// `space` itself shows the framed area (StageFramingOf); a crop made in
// another stage's frame is shown as the crop editor shows it in `space`
// (PlacementInSpace): the same middle and height, the frame reaching wider
// or narrower over the photo.
PhotoFraming StageFramingIn(const CropPlacement& placement, const QSize& photo, const QSize& space);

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
// coordinates) so that the frame `frame` (of the shape of placement.space)
// shows exactly the framing `placement` of an upright photo of size `photo`. The control has the crop
// movie stage's shape.
QRect ControlOnStage(const QRect& frame, const QSize& photo, const CropPlacement& placement);

// The framing the frame shows with the photo control at `control` (stage
// coordinates, any shape: the control shows the crop movie's stage fitted and
// centred), as a crop-table placement: the movie's stage as the control shows
// it, in the coordinates of stored.space, in which the upright photo of size
// `photo` lies fitted and centred, to within a stage pixel. `stored`
// is the framing the control was placed by: a control still exactly where
// ControlOnStage put it gives back `stored` itself, so saving without a change
// stores the same picture whatever the scale of the stage.
CropPlacement PlacementOnStage(const QRect& frame, const QSize& photo, const QRect& control,
                               const CropPlacement& stored);

// Draws the album picture (468 x 531) and the stage pictures of the loaded
// template's shape of `upright` framed by `placement`, writes them as photo
// row + 1's files and records the placement in crop-table row `row`. Either
// all happen or none: on an error the work files and the row are as they
// were. The other shape's stage pictures are removed: they are made again
// from the photo by its new crop row when a template of that shape needs them.
pm::Status SaveCrop(AlbumState& state, int row, const QImage& upright, const CropPlacement& placement,
                    const QColor& background);

// Makes the stage picture of `detail` and `shape` of row `row` from its
// photo's source, by its crop row (StageFramingIn).
pm::Status MakeStagePicture(const AlbumState& state, int row, workfiles::PictureDetail detail,
                            workfiles::PictureShape shape);

// Makes the stage picture of `detail` of the loaded template's shape for
// every photo that has none yet (import makes only the standard one of the
// shape loaded then), running `pump` after each. A photo whose source cannot
// be read keeps the pictures it has, which the deal takes in its place.
// Returns how many were made.
int EnsureStagePictures(const AlbumState& state, workfiles::PictureDetail detail,
                        const std::function<void()>& pump = {});

}  // namespace album
