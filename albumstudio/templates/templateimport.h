#pragma once
// The file work of template import: reading a chosen template whole (trailer
// and effects movie) before anything changes, then installing it into the
// album state and the work folder.

#include "pm/result.h"
#include "shell/albumstate.h"
#include "templates/templateformat.h"

#include <QByteArray>
#include <QString>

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

// Writes the effects movie as "zhzp/zhzp1.swf" and its copy "zhzp/zhzp2.swf",
// then makes the template the album's: TemplateFile, TemplateSignature and the
// group table. When a movie file cannot be written the album state is left as
// it was and the error names the file.
pm::Status InstallTemplate(AlbumState& state, const LoadedTemplate& loaded);

// "PAL" stays "PAL"; anything else becomes "NTSC".
QString NormaliseTvStandard(const QString& standard);

// "1" becomes "2", anything else "1": the effects movie copy to load next.
QString FlipEffectsMovieCopy(const QString& copy);

}  // namespace album
