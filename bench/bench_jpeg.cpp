// Times the JPEG helpers on album-sized pictures.

#include "pm/jpegcodec.h"
#include "shell/jpeghelpers.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// A gradient with 40 outlined ellipses; the centres wrap with modulo, so each one lies inside any
// w x h (for w = 468, i = 39 gives x = 2067 % 468 = 195).
QImage photoLike(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 90, 160));
    g.setColorAt(1, QColor(230, 180, 90));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(Qt::white, 3));
    for (int i = 0; i < 40; ++i) p.drawEllipse(QPoint((i * 53) % w, (i * 97) % h), 20 + i, 10 + i);
    return image;
}

// range(0) and range(1) are the width and height from Args; the picture and folder are made once,
// outside the loop, so only encoding and writing the same out.jpg are timed.
void BM_SaveBitmapAsJpeg(benchmark::State& state) {
    const QImage image = photoLike(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QTemporaryDir dir;
    const QString path = dir.filePath("out.jpg");
    for (auto _ : state) benchmark::DoNotOptimize(album::SaveBitmapAsJpeg(image, path).ok());
}
BENCHMARK(BM_SaveBitmapAsJpeg)->Args({468, 531})->Args({720, 576})->Unit(benchmark::kMillisecond);

// The BMP is written once before the loop; each pass reads it and writes out.jpg again.
void BM_ConvertBmpFileToJpeg(benchmark::State& state) {
    QTemporaryDir dir;
    const QString bmp = dir.filePath("in.bmp"), jpg = dir.filePath("out.jpg");
    photoLike(720, 576).save(bmp, "BMP");
    for (auto _ : state) benchmark::DoNotOptimize(album::ConvertBmpFileToJpeg(bmp, jpg).ok());
}
BENCHMARK(BM_ConvertBmpFileToJpeg)->Unit(benchmark::kMillisecond);

// The 4000 x 3000 source is encoded once; each pass decodes it to fit 708 x 531.
void BM_DecodeJpegScaled(benchmark::State& state) {
    const QByteArray bytes = *pm::encodeJpeg(photoLike(4000, 3000));
    for (auto _ : state) benchmark::DoNotOptimize(pm::decodeJpeg(bytes, {708, 531})->width());
}
BENCHMARK(BM_DecodeJpegScaled)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before the QGuiApplication is built, because the platform is chosen when it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
