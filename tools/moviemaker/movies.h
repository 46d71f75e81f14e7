#pragma once
// The movies of the album system, authored with swfwriter:
//   - the shipped movies of the work folder (welcome, empty slot, browse,
//     crop, lyric preview, no outro),
//   - effects movies of templates (several effect styles and group tables),
//   - outro movies.
//
// Every movie is 25 frames a second. Movies read their pictures and texts
// from their own folder by relative names (loadMovie / loadVariables); the
// host writes those files before it loads the movie.

#include "photos/photosizes.h"
#include "shell/albumstate.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

namespace moviemaker {

inline constexpr double kFrameRate = 25.0;
// Stage of the effects, lyric preview and outro movies: the coordinate frame
// of the lyric position variables "LRC_x" (1..352) and "LRC_y" (1..288).
inline constexpr int kStageWidth = 352;
inline constexpr int kStageHeight = 288;
// The wide designs' stage: 16:9, as high as the standard one.
inline constexpr int kWideStageWidth = album::kWideStageShape.width();
inline constexpr int kWideStageHeight = album::kWideStageShape.height();
// Size of the album pictures "tupianN.jpg". Our effects movies show the
// stage pictures beside them instead ("tupianN_stage.jpg", the stage's shape,
// any size), each laid out at the stage's size.
inline constexpr int kPictureWidth = album::kPhotoCanvas.width();
inline constexpr int kPictureHeight = album::kPhotoCanvas.height();
// Stage of the crop movie: the crop editor's control at its reset size.
inline constexpr int kCropStageWidth = album::kCropMovieStage.width();
inline constexpr int kCropStageHeight = album::kCropMovieStage.height();

// The variable the lyric line is drawn from, the variable of the drawn text
// field, and the command the crop movie sends when its picture has loaded.
inline const QString LyricLineVariable = QStringLiteral("LRC_geci");
inline const QString LyricFieldVariable = QStringLiteral("lrc_txt1");
inline const QString CropReadyCommand = QStringLiteral("wan_cheng");
inline const QString PictureRequestPrefix = QStringLiteral("tupian=");

QByteArray WelcomeMovie();       // "xtsz/rjjj.swf"
QByteArray EmptySlotMovie();     // "xtsz/wzpyl.swf"
QByteArray BrowseMovie();        // "llzp/zpjj1.swf" and "zpjj2.swf": shows "zpjj.jpg" fitted
QByteArray CropMovie();          // "jjzp/zpjj1.swf" and "zpjj2.swf": "zpjj.jpg" at stage size, then "wan_cheng"
QByteArray LyricPreviewMovie();  // "xtsz/LRC_yulan.swf"
QByteArray NoOutroMovie();       // "pwwjj/wu_pwwj.swf"

enum class EffectStyle {
    PanZoomFade,    // slow zoom and pan, each photo fading in over the last
    SlidePush,      // each photo slides in and pushes the last one out
    RotateInFrame,  // each photo spins and grows into a picture frame
    MaskWipe,       // each photo revealed by a moving mask (wipes and iris)
    // Prints with white borders on soft drop shadows, dropped one by one onto
    // a textured backdrop under glowing sparkles.
    ShadowPrints,
    // Full-frame photos that blur out into the next one, sharpening as they
    // come, with warm light leaks (screen blend) sweeping over each change.
    BlurThrough,
    // A pan and zoom: each photo, framed smaller than the stage on the
    // design's background, drifts from one framing to another (a zoom in
    // from a corner, a pan across, a zoom out to a corner), each photo taking
    // a different direction from the last; the photo stays whole all the way.
    DriftPanZoom,
    // Collages: several photos of a group on the stage at once, each whole at
    // a smaller scale, coming one by one and cleared together before the next
    // group's photos come. A group of one to four photos fills the stage; a
    // larger group is laid out in more rows and columns.
    // Prints with white borders, a wider border below, each slightly turned
    // on a soft shadow, dropped one by one onto a table top and swept off
    // together.
    PrintsOnTable,
    // A grid of empty cells in the design's accent that fill in one by one,
    // each photo turning into its cell like a card; the cells shrink away
    // together at the group's end.
    FillingGrid,
};

// What lies on a design's background, under the photos.
enum class Decor {
    None,
    Petals,    // rose petals scattered over the table
    Confetti,  // bright paper confetti all over
    Route,     // a dashed route winding across, and a compass star in a corner
};

// Whether the style shows several photos of a group at once.
bool IsCollage(EffectStyle style);

struct EffectsDesign {
    QString name;  // the template's name, also its file name without ".avi"
    EffectStyle style = EffectStyle::PanZoomFade;
    int totalFrames = 250;
    std::vector<int> groupPhotoCounts;  // group 1 first; each at most the first
    std::vector<int> groupEndFrames;    // ascending; the last equals totalFrames
    unsigned backgroundTop = 0x203050;  // 0xRRGGBB
    unsigned backgroundBottom = 0x101820;
    unsigned accent = 0xE0C080;
    // The stage: the standard 352x288, or the wide designs' 16:9 512x288
    // (the same height, so that the lyric line and the titles sit alike).
    int stageWidth = kStageWidth;
    int stageHeight = kStageHeight;
    // What a person would pick the design for, one line.
    QString purpose;
    Decor decor = Decor::None;
    // Sparkles turning over the stage's edges (never over a collage).
    bool sparkles = true;
};

// One photo of the schedule: picture file `picture` of group `group` (both
// 1-based) stands fully shown at rest at frame `frame` (0-based), within
// `box` on the stage (the bounds of its picture, turned as it lies). It stands
// alone, or in a collage beside the `together - 1` pictures of its group that
// came before it, each still where its own show placed it.
struct PhotoShow {
    int group;
    int picture;
    int frame;
    QRectF box;
    int together = 1;
};

struct EffectsMovie {
    QByteArray swf;
    QList<album::GroupRow> groups;  // for the template's trailer
    // (frame, count): the movie sends "tupian=" + count at that 0-based frame.
    std::vector<std::pair<int, int>> requests;
    std::vector<PhotoShow> shows;
};

// The effects movie of a design. The group table: group g shows
// groupPhotoCounts[g] photos and ends at groupEndFrames[g] (a frame count).
// At the first frame of every group after the first the movie asks for that
// group's photos with "tupian=N" and loads them one frame later.
EffectsMovie BuildEffectsMovie(const EffectsDesign& design);

// The 4:3 designs: the sample template first, then the others. Their
// lengths run from 10 to 40 seconds.
std::vector<EffectsDesign> StandardDesigns();

// The wide version of a design: the same effects, groups and colours on the
// 16:9 stage, named after it with " 宽屏".
EffectsDesign WideDesign(const EffectsDesign& design);

// The templates the installation ships: every standard design (the sample
// template first), then the wide version of each, in the same order.
std::vector<EffectsDesign> InstalledDesigns();

struct OutroDesign {
    QString name;     // also its file name without ".mpg"
    int variant = 0;  // 0: texts rise over a warm veil; 1: texts zoom in under stars
    int totalFrames = 150;
};

// The outro movie: "pwtp.jpg" stretched over the stage as background, the
// texts "txt1" and "txt2" read from "txt_1.txt" and "txt_2.txt", animated.
QByteArray BuildOutroMovie(const OutroDesign& design);
std::vector<OutroDesign> StandardOutros();

}  // namespace moviemaker
