/*
 * Builds a throwaway album work folder for the production tests. The constructor points the album
 * state at a temporary directory, makes the work subfolders and sets the expected template
 * signature. The setters write small movie and photo files there and fill the matching state rows,
 * the readers fetch files back by their work-file names, and psnr compares two images.
 */
#include "productionfixture.h"

#include "photofixtures.h"
#include "shell/workfiles.h"
#include "tempdirs.h"
#include "templates/templateformat.h"

#include <QDir>

#include <cmath>

namespace productiontest {

using namespace album;

AlbumFolder::AlbumFolder() {
    // The trailing slash lets path() append a work-file name directly.
    state.workDir = dir.path() + u'/';
    for (const QString& folder : workfiles::subFolders()) QDir().mkpath(state.workDir + folder);
    state.templateSignature = templateformat::ExpectedSignature();
}

void AlbumFolder::setEffectsMovie(int frames, int photosPerPass) {
    setEffectsMovieBytes(albumtest::minimalSwf(frames));
    // One group that ends at the movie's last frame and holds `photosPerPass` pictures.
    state.groups = {GroupRow{1, frames, photosPerPass}};
}

void AlbumFolder::setEffectsMovieBytes(const QByteArray& swf) {
    for (int copy : {1, 2}) testing_support::writeFile(path(workfiles::effectsMovieCopy(copy)), swf);
}

void AlbumFolder::setOutroMovie(int frames) {
    for (int copy : {1, 2})
        testing_support::writeFile(path(workfiles::outroMovieCopy(copy)), albumtest::minimalSwf(frames));
    state.outroMovie = QStringLiteral("outro.mpg");
}

void AlbumFolder::addPhotos(int n) {
    for (int i = 1; i <= n; ++i) {
        // Hues step by 47 degrees, which shares no factor with 360, so up to 360 photos get
        // distinct hues; photo 8 gets 376 % 360 = 16.
        const QColor colour = QColor::fromHsv((i * 47) % 360, 255, 200);
        albumtest::writePhoto(path(workfiles::photoFile(i)), QSize(40, 30), colour, colour);
        state.photos.append(PhotoRow{QStringLiteral("photo%1").arg(i), QStringLiteral("/photos/%1.jpg").arg(i)});
    }
}

QByteArray AlbumFolder::photoBytes(int n) const { return testing_support::readFile(path(workfiles::photoFile(n))); }

QByteArray AlbumFolder::pictureBytes(int k) const {
    QFile file(path(workfiles::pictureFile(k)));
    // A picture that was not made reads as an empty array instead of failing, so tests can check
    // its absence.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double psnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    // Scaling `b` to `a`'s size makes both scan lines the same length, so they can be compared
    // byte by byte.
    const QImage y = b.convertToFormat(QImage::Format_RGB888).scaled(x.size());
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) sum += double(p[i] - q[i]) * double(p[i] - q[i]);
    }
    const double mse = sum / (double(x.width()) * x.height() * 3);
    // A zero error would make the logarithm infinite, so 99 dB stands in; an MSE of 1 gives 10 *
    // log10(65025), about 48.1 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace productiontest
