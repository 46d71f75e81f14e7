#pragma once
// A work folder in a temporary directory holding an album: photos, an
// effects movie and, when asked, an outro movie; the album state points at
// it with a valid template loaded.

#include "shell/albumstate.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace productiontest {

class AlbumFolder {
public:
    AlbumFolder();

    // Both copies of a blank effects movie of `frames` frames; one group of
    // `photosPerPass` pictures ending at the last frame.
    void setEffectsMovie(int frames, int photosPerPass = 3);
    void setEffectsMovieBytes(const QByteArray& swf);
    // Both copies of a blank outro movie; sets OutroMovie.
    void setOutroMovie(int frames);
    // Photos 1 ... n, each a different colour.
    void addPhotos(int n);
    QByteArray photoBytes(int n) const;
    QByteArray pictureBytes(int k) const;
    QString path(const QString& name) const { return state.workDir + name; }

    QTemporaryDir dir;
    album::AlbumState state;
};

// The peak signal-to-noise ratio of `b` against `a` in dB (`b` scaled to
// `a`'s size first); 99 for identical pictures.
double psnr(const QImage& a, const QImage& b);

}  // namespace productiontest
