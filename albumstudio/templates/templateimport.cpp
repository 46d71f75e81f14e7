#include "templates/templateimport.h"

#include "photos/crop.h"
#include "pm/systemerror.h"
#include "shell/workfiles.h"
#include "swf/movie.h"
#include "templates/dealphotos.h"

#include <QFile>
#include <QSaveFile>

namespace album {
namespace {

pm::Status writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return pm::makeError(QStringLiteral("无法写入 %1: %2").arg(path, pm::fileErrorText(file)));
    return pm::Status::success();
}

}  // namespace

QSize PictureShapeOf(const QByteArray& effectsMovie) {
    auto movie = swf::parseMovie(effectsMovie);
    if (!movie) return {};
    // A movie that loads stage pictures names them in a script of its main
    // timeline.
    const QByteArray stageName = workfiles::stagePictureName(1).toLatin1();
    bool loadsStagePictures = false;
    for (const swf::Frame& frame : (*movie)->root.frames)
        for (const swf::ControlTag& tag : frame.tags)
            if (tag.kind == swf::ControlTag::Kind::DoAction && tag.actions && tag.actions->contains(stageName))
                loadsStagePictures = true;
    if (!loadsStagePictures) return {};
    const QSize stage = ((*movie)->frameSize.toQRectF().size() / 20.0).toSize();  // twips to pixels
    return stage.isEmpty() ? QSize() : stage;
}

pm::Result<LoadedTemplate> LoadTemplate(const QString& path) {
    auto info = templateformat::ReadTemplateFile(path);
    if (!info) return pm::makeError(info.error());
    auto movie = templateformat::ReadEffectsMovie(path, *info);
    if (!movie) return pm::makeError(movie.error());
    return LoadedTemplate{path, std::move(*info), std::move(*movie)};
}

pm::Status InstallTemplate(AlbumState& state, const LoadedTemplate& loaded) {
    // Both copies are written before the album takes the template, so a full
    // disk leaves the album with its earlier template and lists.
    for (int copy : {1, 2}) {
        const pm::Status written = writeWhole(state.workDir + workfiles::effectsMovieCopy(copy), loaded.effectsMovie);
        if (!written) return written;
    }
    state.templateFile = loaded.path;
    state.templateSignature = loaded.info.signature;
    state.groups = loaded.info.groups;
    state.templatePictureShape = PictureShapeOf(loaded.effectsMovie);
    return pm::Status::success();
}

bool HasValidTemplate(const AlbumState& state) { return state.hasValidTemplate(templateformat::ExpectedSignature()); }

bool IsTemplateInForce(const AlbumState& state, const QString& path) { return path == state.templateFile; }

TemplateImportOutcome ImportTemplate(AlbumState& state, const QString& path, const std::function<void()>& pump) {
    state.tvStandard = NormaliseTvStandard(state.tvStandard);
    // The whole template is checked before the album changes: a file that is
    // too short, not ours, or whose numbers, groups or movie range are unusable
    // is refused like an invalid template, and an earlier template stays.
    auto loaded = LoadTemplate(path);
    if (!loaded) return {false, kTemplateInvalid};
    const pm::Status installed = InstallTemplate(state, *loaded);
    if (!installed) return {false, QStringLiteral("模板导入失败: %1").arg(installed.error())};
    state.photoCursor = 0;
    // A template of another stage's shape than the photos were imported for
    // shows pictures of its own shape: made now, from the photos.
    EnsureStagePictures(state, workfiles::PictureDetail::Standard, pump);
    DealPhotos(state);
    state.effectsMovieCopy = FlipEffectsMovieCopy(state.effectsMovieCopy);
    return {true, {}};
}

QString NormaliseTvStandard(const QString& standard) {
    return standard == QStringLiteral("PAL") ? standard : QStringLiteral("NTSC");
}

QString FlipEffectsMovieCopy(const QString& copy) {
    return QString::number(workfiles::OtherMovieCopy(copy == QStringLiteral("1") ? 1 : 0));
}

}  // namespace album
