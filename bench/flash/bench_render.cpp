// Frame drawing speed of the SWF renderer: five 468 x 531 JPEG photos in
// bitmap-filled shapes under moving matrices and colour transforms, plus a
// text field bound to a variable, on a 352 x 288 stage, drawn with quality
// High at three target sizes; then a template frame: five photos on soft drop
// shadows, one of them blurring through a transition. Prints the median
// milliseconds per frame.
//
// Times are the drawing thread's CPU time.
//
// Usage: bench_swf_render [frames]   (QT_QPA_PLATFORM=offscreen when headless)

#include "pm/jpegcodec.h"
#include "swf/character.h"
#include "swf/render.h"
#include "swfwriter/swfwriter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// A photo-like picture: smooth colour fields with detail, so JPEG keeps it large.
QImage makePhoto(int seed) {
    QImage image(468, 531, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = (x * (seed + 1) + y) & 255;
            const int g = static_cast<int>(128 + 127 * std::sin((x + seed * 40) * 0.05) * std::cos(y * 0.03));
            const int b = ((x ^ y) * (seed + 3)) & 255;
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// A rectangle of the photo's size filled with the clipped, smoothed bitmap.
swfw::Tag photoShape(uint16_t id, uint16_t bitmapId) {
    swfw::ShapeBuilder shape;
    shape.rect(0, 0, 468, 531, shape.addFill(swfw::FillStyle::bitmap(bitmapId, swfw::Matrix{})));
    return swfw::shapeTag(id, shape);
}

// A read-only 300 x 40 text field with a border, 18 px, bound to "lyric".
swfw::Tag editText(uint16_t id) {
    swfw::EditTextOptions o;
    o.width = 300, o.height = 40;
    o.variable = QStringLiteral("lyric");
    o.fontClass = QString(), o.fontSize = 18;
    o.color = {0x20, 0x20, 0x60, 0xFF};
    o.border = true, o.selectable = true, o.leading = 0;
    return swfw::editTextTag(id, o);
}

// Adds a definition to the dictionary.
bool define(const swfw::Tag& tag, swf::Dictionary& dictionary) {
    const pm::Status st = swf::parseDrawableDefinition(tag.code, swf::Reader(tag.body), dictionary);
    if (!st.ok()) std::fprintf(stderr, "building the movie failed: %s\n", qPrintable(st.error()));
    return st.ok();
}

// CPU time of this thread: the figure for one core, whatever else the
// machine is doing.
double threadMilliseconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(5, atoi(argv[1])) : 60;

    swf::Dictionary dictionary;
    for (int i = 0; i < 5; ++i) {
        const QByteArray jpeg = pm::encodeJpeg(makePhoto(i)).value();
        const auto bitmapId = static_cast<uint16_t>(1 + i);
        if (!define(swfw::jpegTag(bitmapId, jpeg), dictionary) ||
            !define(photoShape(static_cast<uint16_t>(10 + i), bitmapId), dictionary))
            return 1;
    }
    if (!define(editText(20), dictionary)) return 1;

    swf::Stage stage;
    stage.frame = {0, 352 * 20.0, 0, 288 * 20.0};
    stage.background = {0, 0, 0, 255};

    // One frame of the movie: each photo turns, scales and drifts; two fade
    // (alpha), two keep a fixed tint, one changes its tint every frame.
    auto buildFrame = [&](int frame) {
        swf::RenderNode root;
        for (int i = 0; i < 5; ++i) {
            swf::RenderNode photo;
            photo.character = dictionary.find(static_cast<uint16_t>(10 + i));
            photo.depth = 1 + i;
            const double t = frame * 0.04 + i;
            const double angle = 0.2 * std::sin(t), scale = 0.45 + 0.1 * std::sin(t * 0.7);
            photo.matrix = {scale * std::cos(angle), scale * std::sin(angle),          -scale * std::sin(angle),
                            scale * std::cos(angle), (i * 70 + 20 * std::sin(t)) * 20, (20 + 15 * std::cos(t)) * 20};
            if (i < 2) {
                photo.colorTransform.aMult = 0.5 + 0.5 * std::abs(std::sin(t));
            } else if (i < 4) {
                photo.colorTransform.rMult = 0.8;
                photo.colorTransform.bAdd = 30;
            } else {
                photo.colorTransform.gMult = 0.5 + 0.5 * std::abs(std::sin(t));
            }
            root.children.push_back(photo);
        }
        swf::RenderNode text;
        text.character = dictionary.find(20);
        text.depth = 10;
        text.matrix = {1, 0, 0, 1, 40 * 20, 240 * 20};
        text.text = QStringLiteral("第 %1 帧 lyric line").arg(frame);
        root.children.push_back(text);
        return root;
    };

    std::printf("SWF renderer, 5 photos 468x531 + text field, quality High, %d frames each\n", frames);
    for (QSize size : {QSize(352, 288), QSize(704, 576), QSize(1408, 1152)}) {
        QImage target(size, QImage::Format_ARGB32_Premultiplied);
        std::vector<double> times;
        for (int f = 0; f < frames; ++f) {
            const swf::RenderNode root = buildFrame(f);
            const double start = threadMilliseconds();
            QPainter painter(&target);
            swf::renderStage(painter, target.rect(), stage, root, swf::Quality::High);
            painter.end();
            times.push_back(threadMilliseconds() - start);
        }
        std::printf("%5d x %-5d  median %7.2f ms/frame  (min %.2f, max %.2f)\n", size.width(), size.height(),
                    median(times), *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()));
    }

    // The template frame: the five photos as prints on drop shadows (blur 14,
    // two passes), the one in front blurred by 12 pixels as in a transition.
    auto buildTemplateFrame = [&](int frame) {
        swf::RenderNode root = buildFrame(frame);
        for (int i = 0; i < 5; ++i) {
            swf::RenderNode& photo = root.children[static_cast<size_t>(i)];
            swf::Filter shadow;
            shadow.type = swf::Filter::Type::DropShadow;
            shadow.color = {20, 12, 4, 170};
            shadow.blurX = shadow.blurY = 14;
            shadow.distance = 7;
            shadow.angle = 1.047;
            shadow.strength = 0.9;
            shadow.passes = 2;
            photo.filters = {shadow};
            if (i == 4) {
                swf::Filter blur;
                blur.blurX = blur.blurY = 12;
                blur.passes = 2;
                photo.filters = {blur};
            }
        }
        return root;
    };
    std::printf("Template frame: 5 photos with drop shadows, one blurring, quality High, %d frames each\n", frames);
    for (QSize size : {QSize(352, 288), QSize(1408, 1152)}) {
        QImage target(size, QImage::Format_ARGB32_Premultiplied);
        std::vector<double> times;
        for (int f = 0; f < frames; ++f) {
            const swf::RenderNode root = buildTemplateFrame(f);
            const double start = threadMilliseconds();
            QPainter painter(&target);
            swf::renderStage(painter, target.rect(), stage, root, swf::Quality::High);
            painter.end();
            times.push_back(threadMilliseconds() - start);
        }
        std::printf("%5d x %-5d  median %7.2f ms/frame  (min %.2f, max %.2f)\n", size.width(), size.height(),
                    median(times), *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()));
    }
    return 0;
}
