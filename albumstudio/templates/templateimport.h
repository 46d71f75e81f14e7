#pragma once
// The file work of template import: reading a chosen template whole (trailer
// and effects movie) before anything changes, then installing it into the
// album state and the work folder.

#include "pm/result.h"
#include "shell/albumstate.h"
#include "templates/templateformat.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace album {

struct LoadedTemplate {
    QString path;
    templateformat::TemplateInfo info;
    QByteArray effectsMovie;
};

// Reads and checks the template at `path`: its trailer (signature, numbers,
// groups, movie range) and the effects movie's bytes. Any failure is an error
// and nothing is changed.
pm::Result<LoadedTemplate> LoadTemplate(const QString& path);

// The shape of the pictures an effects movie shows: its stage's size when its
// scripts load stage pictures, else empty (it shows the album pictures).
QSize PictureShapeOf(const QByteArray& effectsMovie);

// Writes the effects movie as "zhzp/zhzp1.swf" and its copy "zhzp/zhzp2.swf",
// then makes the template the album's: TemplateFile, TemplateSignature, the
// group table and the shape of the pictures it shows. When a movie file cannot be written the album state is left as
// it was and the error names the file.
pm::Status InstallTemplate(AlbumState& state, const LoadedTemplate& loaded);

// True when a valid template is loaded: the album's signature is ours.
bool HasValidTemplate(const AlbumState& state);

// The texts of the import's two endings other than success.
inline const QString kTemplateAlreadyImported = QStringLiteral("模板已经导入.");
inline const QString kTemplateInvalid = QStringLiteral("导入的模板不是有效的,请导入本软件支持的模板!");

// True when `path` is the template in force: importing it again changes nothing.
bool IsTemplateInForce(const AlbumState& state, const QString& path);

struct TemplateImportOutcome {
    bool installed = false;
    QString message;  // when refused: the message for the user
};

// The album side of importing the template at `path` (not the one in force):
// normalises the TV standard, reads the whole template, installs it, makes the
// photos' stage pictures of its shape that are not there yet (running `pump`
// after each), deals the first batch of photos from photo 1 and switches to
// the other effects movie
// copy, which the preview area loads next. A refused template (unreadable, not
// ours, unusable numbers, or movie copies that cannot be written) leaves the
// album's template, groups and movie copy as they were; the outcome carries the
// message.
TemplateImportOutcome ImportTemplate(AlbumState& state, const QString& path, const std::function<void()>& pump = {});

// "PAL" stays "PAL"; anything else becomes "NTSC".
QString NormaliseTvStandard(const QString& standard);

// "1" becomes "2", anything else "1": the effects movie copy to load next.
QString FlipEffectsMovieCopy(const QString& copy);

}  // namespace album
