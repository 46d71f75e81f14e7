#pragma once
// Every file and folder name used inside the work folder, relative to it. This
// is the one list of those names: every subsystem builds its paths from here.
// Paths are joined to the work folder (which ends in "/") by concatenation.

#include "pm/workfolder.h"

#include <QString>
#include <QStringList>

namespace album::workfiles {

// Sub-folders, all created by the installation.
inline const QString PhotoDir = pm::kWorkFolderMarker;
inline const QString EffectsDir = QStringLiteral("zhzp");
inline const QString BrowseDir = QStringLiteral("llzp");
inline const QString CropDir = QStringLiteral("jjzp");
inline const QString SystemMoviesDir = QStringLiteral("xtsz");
inline const QString OutroDir = QStringLiteral("pwwjj");

// Every sub-folder, in the order the installation creates them.
QStringList subFolders();

// "zpyjj/zpyjj" + n + ".jpg": the album's photo n (1-based).
QString photoFile(int n);
// The album's photo n shaped like the stage of our effects movies, of the
// standard stage's shape ("zpyjj/zpyjj" + n + "_stage.jpg") or the wide
// designs' 16:9 ("_wide.jpg"), each in two sizes: for the preview and the
// standard output, and for the larger outputs ("_stage_hd.jpg", "_wide_hd.jpg").
enum class PictureDetail { Standard, High };
enum class PictureShape { Standard, Wide };
QString stagePhotoFile(int n, PictureDetail detail, PictureShape shape = PictureShape::Standard);
inline const QString PhotoStripReload = QStringLiteral("zpyjj/lin_shi.jpg");
inline const QString PhotoBitmap = QStringLiteral("zpyjj/zpyjj.bmp");

// "zhzp/zhzp1.swf" or "zhzp/zhzp2.swf": copy 1 or 2 of the effects movie.
QString effectsMovieCopy(int copy);
// "zhzp/tupian" + n + ".jpg": picture file n (1-based) of the effects movie.
QString pictureFile(int n);
// "tupian" + n + "_stage.jpg": the stage-shaped picture file n, by its name in
// the effects folder (the name our effects movies load), and its work path.
QString stagePictureName(int n);
QString stagePictureFile(int n);
inline const QString CaptureBitmap = QStringLiteral("zhzp/lswj.bmp");
inline const QString TemplateSettings = QStringLiteral("zhzp/lin_shi.ini");

inline const QString BrowsePhoto = QStringLiteral("llzp/zpjj.jpg");
// "llzp/zpjj1.swf" or "llzp/zpjj2.swf".
QString browseMovieCopy(int copy);

inline const QString CropPhoto = QStringLiteral("jjzp/zpjj.jpg");
// "jjzp/zpjj1.swf" or "jjzp/zpjj2.swf".
QString cropMovieCopy(int copy);

inline const QString WelcomeMovie = QStringLiteral("xtsz/rjjj.swf");
inline const QString EmptySlotMovie = QStringLiteral("xtsz/wzpyl.swf");
inline const QString LyricPreviewMovie = QStringLiteral("xtsz/LRC_yulan.swf");

// A movie loaded afresh exists as two identical copies, 1 and 2, and each
// control that loads one alternates between them so that every load names
// another file than the load before: 1 becomes 2, anything else becomes 1.
int OtherMovieCopy(int copy);

// "pwwjj/pwwj1.swf" or "pwwjj/pwwj2.swf": copy 1 or 2 of the outro movie.
QString outroMovieCopy(int copy);
inline const QString NoOutroMovie = QStringLiteral("pwwjj/wu_pwwj.swf");
inline const QString OutroSettings = QStringLiteral("pwwjj/lin_shi.ini");
inline const QString OutroText1 = QStringLiteral("pwwjj/txt_1.txt");
inline const QString OutroText2 = QStringLiteral("pwwjj/txt_2.txt");
inline const QString OutroStillBitmap = QStringLiteral("pwwjj/pwtp.bmp");
inline const QString OutroStillJpeg = QStringLiteral("pwwjj/pwtp.jpg");

inline const QString InstallSettings = QStringLiteral("azlj.ini");
inline const QString InstallSettingsSection = QStringLiteral("azlj");
inline const QString InstallSettingsKey = QStringLiteral("lj");

// The files deleted at start-up before the two ".jpg" sweeps, in that order.
QStringList startupDeletions();

// The movies the installation ships into the work folder.
QStringList shippedMovies();

}  // namespace album::workfiles

namespace album::installfiles {

// Paths inside the program's own (install) folder.
inline const QString SampleTemplate = QStringLiteral("试用模板/试用模板.avi");
inline const QString RootPhotoCopies = QStringLiteral("Photo");
// Sample content beside the program: more templates, outro templates, songs
// (MP3 and WAV), their LRC lyrics and photos.
inline const QString TemplatesFolder = QStringLiteral("模板");
inline const QString OutroTemplatesFolder = QStringLiteral("片尾模板");
inline const QString SongsFolder = QStringLiteral("MP3歌曲");
inline const QString LyricsFolder = QStringLiteral("LRC歌词");
inline const QString SamplePhotosFolder = QStringLiteral("示例照片");
// The shipped movies of the work folder, laid out as in the work folder
// ("xtsz/rjjj.swf" ...); the installation copies them into the work folder.
inline const QString ShippedMoviesFolder = QStringLiteral("data/workfolder");
// "Photo/" + n + ".jpg".
QString rootPhotoCopy(int n);

}  // namespace album::installfiles
