#include "content.h"

#include "movies.h"
#include "shell/workfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace moviemaker {

pm::Status WriteFileBytes(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return pm::makeError(QStringLiteral("cannot create the folder of %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return pm::makeError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

pm::Status WriteShippedMovies(const QString& root) {
    namespace wf = album::workfiles;
    const QString base = root + QLatin1Char('/') + album::installfiles::ShippedMoviesFolder + QLatin1Char('/');
    const QByteArray browse = BrowseMovie(), crop = CropMovie();
    const std::pair<QString, QByteArray> files[] = {
        {wf::WelcomeMovie, WelcomeMovie()},       {wf::EmptySlotMovie, EmptySlotMovie()},
        {wf::LyricPreviewMovie, LyricPreviewMovie()}, {wf::browseMovieCopy(1), browse},
        {wf::browseMovieCopy(2), browse},         {wf::cropMovieCopy(1), crop},
        {wf::cropMovieCopy(2), crop},             {wf::NoOutroMovie, NoOutroMovie()},
    };
    for (const auto& [name, bytes] : files)
        if (auto status = WriteFileBytes(base + name, bytes); !status) return status;
    return {};
}

pm::Status WriteAllMovies(const QString& folder) {
    if (auto status = WriteShippedMovies(folder); !status) return status;
    for (const EffectsDesign& d : StandardDesigns())
        if (auto status = WriteFileBytes(folder + QStringLiteral("/effects/") + d.name + QStringLiteral(".swf"),
                                         BuildEffectsMovie(d).swf);
            !status)
            return status;
    for (const OutroDesign& d : StandardOutros())
        if (auto status = WriteFileBytes(folder + QStringLiteral("/outro/") + d.name + QStringLiteral(".swf"),
                                         BuildOutroMovie(d));
            !status)
            return status;
    return {};
}

}  // namespace moviemaker
