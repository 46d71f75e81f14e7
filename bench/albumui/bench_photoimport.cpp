// Photo import speed: renders N photos of 4000 x 3000 pixels into the album's
// normalised pictures (decode with DCT scaling, fit, centre, store as JPEG 90)
// and compares the time per photo with the command-line reference
// "djpeg -scale 1/4 | cjpeg -quality 90" on the same files.
//
// Usage: bench_photoimport [count]   (default 100)

#include "photos/photoimport.h"
#include "pm/jpegcodec.h"
#include "shell/workfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A photo-like picture: smooth colour gradients with fine texture, so that
// the JPEG has the detail of a real photograph.
QImage makePhoto(int index) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(quint32(index) * 7919u + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(32u));
            line[x] =
                qRgb((x / 16 + index * 10 + noise) & 0xFF, (y / 12 + noise) & 0xFF, ((x + y) / 28 + 64 + noise) & 0xFF);
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360u)), 160, 220));
        painter.drawEllipse(QPoint(int(random.bounded(4000u)), int(random.bounded(3000u))), 200, 150);
    }
    return image;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100;
    QTemporaryDir dir;
    const QString sources = dir.filePath("sources");
    const QString workDir = dir.filePath("work") + u'/';
    QDir().mkpath(sources);
    QDir().mkpath(workDir + album::workfiles::PhotoDir);
    QDir().mkpath(dir.filePath("reference"));

    std::printf("making %d photos of 4000 x 3000 ...\n", count);
    QStringList photos;
    for (int i = 0; i < count; ++i) {
        const QString path = sources + QStringLiteral("/photo%1.jpg").arg(i + 1);
        // A handful of distinct pictures, repeated: the files are still read
        // and decoded one by one.
        static QList<QByteArray> encoded;
        if (encoded.size() < 5) encoded << *pm::encodeJpeg(makePhoto(int(encoded.size())), 92);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(encoded[i % encoded.size()]) < 0) return 1;
        photos << path;
    }

    QElapsedTimer timer;
    timer.start();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const album::NormaliseOutcome outcome = album::NormalisePhoto(workDir, photos[i], i + 1, Qt::white);
        if (!outcome.decoded || !outcome.written) ++failed;
    }
    const double ours = double(timer.nsecsElapsed()) / 1e6 / count;

    // The reference: one shell running the pipeline for every file.
    QString script;
    for (int i = 0; i < count; ++i)
        script += QStringLiteral("djpeg -scale 1/4 '%1' | cjpeg -quality 90 > '%2'\n")
                      .arg(photos[i], dir.filePath(QStringLiteral("reference/%1.jpg").arg(i + 1)));
    QProcess shell;
    timer.restart();
    shell.start(QStringLiteral("sh"), {QStringLiteral("-e"), QStringLiteral("-c"), script});
    shell.waitForFinished(-1);
    const double reference = double(timer.nsecsElapsed()) / 1e6 / count;
    if (shell.exitCode() != 0) {
        std::printf("reference failed: %s\n", shell.readAllStandardError().constData());
        return 1;
    }

    std::printf("photos: %d (failed: %d)\n", count, failed);
    std::printf("photo renderer + store: %.1f ms per photo\n", ours);
    std::printf("djpeg -scale 1/4 | cjpeg -quality 90: %.1f ms per photo\n", reference);
    std::printf("ratio: %.2f (target: at most 1.5)\n", ours / reference);
    return failed == 0 ? 0 : 1;
}
