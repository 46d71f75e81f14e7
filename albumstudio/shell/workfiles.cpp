/*
 * Builds the work-folder-relative names declared in workfiles.h by formatting numbers into fixed
 * patterns, plus the two lists that start-up and the installation use. The names carry no leading
 * slash, so callers prepend a work folder that ends in "/".
 */
#include "shell/workfiles.h"

namespace album::workfiles {

QStringList subFolders() { return {PhotoDir, EffectsDir, BrowseDir, CropDir, SystemMoviesDir, OutroDir}; }

QString photoFile(int n) { return QStringLiteral("zpyjj/zpyjj%1.jpg").arg(n); }
QString stagePhotoFile(int n, PictureDetail detail, PictureShape shape) {
    // The shape suffix goes first, then the detail: photo 3, High, Wide gives
    // "zpyjj/zpyjj3_wide_hd.jpg". Standard detail fills %3 with an empty string, so 3, Standard,
    // Standard gives "zpyjj/zpyjj3_stage.jpg".
    return QStringLiteral("zpyjj/zpyjj%1%2%3.jpg")
        .arg(n)
        .arg(shape == PictureShape::Wide ? QStringLiteral("_wide") : QStringLiteral("_stage"),
             detail == PictureDetail::High ? QStringLiteral("_hd") : QString());
}
QString stagePictureName(int n) { return QStringLiteral("tupian%1_stage.jpg").arg(n); }
QString stagePictureFile(int n) { return EffectsDir + u'/' + stagePictureName(n); }
QString effectsMovieCopy(int copy) { return QStringLiteral("zhzp/zhzp%1.swf").arg(copy); }
QString pictureFile(int n) { return QStringLiteral("zhzp/tupian%1.jpg").arg(n); }
QString browseMovieCopy(int copy) { return QStringLiteral("llzp/zpjj%1.swf").arg(copy); }
QString cropMovieCopy(int copy) { return QStringLiteral("jjzp/zpjj%1.swf").arg(copy); }
// Any value other than 1, including 0, maps to 1, so only 1 and 2 ever come out.
int OtherMovieCopy(int copy) { return copy == 1 ? 2 : 1; }
QString outroMovieCopy(int copy) { return QStringLiteral("pwwjj/pwwj%1.swf").arg(copy); }

QStringList startupDeletions() {
    return {BrowsePhoto,         CropPhoto,         PhotoStripReload,  effectsMovieCopy(1), CaptureBitmap,
            effectsMovieCopy(2), outroMovieCopy(1), outroMovieCopy(2), OutroText1,          OutroText2,
            PhotoBitmap,         OutroStillBitmap,  OutroStillJpeg};
}

QStringList shippedMovies() {
    return {WelcomeMovie,       EmptySlotMovie,   LyricPreviewMovie, browseMovieCopy(1),
            browseMovieCopy(2), cropMovieCopy(1), cropMovieCopy(2),  NoOutroMovie};
}

}  // namespace album::workfiles

namespace album::installfiles {

QString rootPhotoCopy(int n) { return QStringLiteral("Photo/%1.jpg").arg(n); }

}  // namespace album::installfiles
