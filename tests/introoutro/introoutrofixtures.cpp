/*
 * Makes fixture files by two routes: writeIntroMovie has ffmpeg render a plain orange 64x48 clip
 * at 25 frames a second as an MPEG-1 stream, and writeOutro concatenates 4096 filler bytes, a
 * minimal SWF and a trailer from BuildOutroTrailer. Each failure is reported as a non-fatal test
 * failure, so the test goes on.
 */
#include "introoutrofixtures.h"

#include "photofixtures.h"
#include "tempdirs.h"
#include "templates/templateformat.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace introfixtures {

QString writeIntroMovie(const QString& path, int seconds) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", QStringLiteral("color=c=orange:s=64x48:r=25:d=%1").arg(seconds),
                  "-c:v", "mpeg1video", "-f", "mpeg", "-y", path});
    const bool made = ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
    EXPECT_TRUE(made) << "ffmpeg could not make an intro movie";
    return made ? path : QString();
}

OutroFile writeOutro(const QString& path, int frames, int startFrame) {
    const QByteArray video(4096, 'v');
    const QByteArray movie = albumtest::minimalSwf(frames);
    auto trailer = album::templateformat::BuildOutroTrailer(startFrame, frames, video.size(), movie.size());
    EXPECT_TRUE(trailer.ok()) << trailer.error().toStdString();
    testing_support::writeFile(path, video + movie + trailer.value());
    // movieOffset is the filler's size: the SWF starts right after the 4096 filler bytes.
    return {path, video.size()};
}

}  // namespace introfixtures
