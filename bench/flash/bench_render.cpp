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

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

QByteArray u16(int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); }

// Bit writer for the few SWF records the movie needs.
class Bits {
public:
    void put(int64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            current_ = static_cast<uint8_t>((current_ << 1) | ((value >> i) & 1));
            if (++used_ == 8) flush();
        }
    }
    QByteArray finish() {
        if (used_ > 0) {
            current_ = static_cast<uint8_t>(current_ << (8 - used_));
            flush();
        }
        return bytes_;
    }

private:
    void flush() {
        bytes_ += char(current_);
        current_ = 0;
        used_ = 0;
    }
    QByteArray bytes_;
    uint8_t current_ = 0;
    int used_ = 0;
};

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

// DefineShape3: a rectangle of the photo's size filled with the clipped,
// smoothed bitmap (the bitmap matrix scales pixels to twips).
QByteArray photoShape(int id, int bitmapId) {
    const int w = 468 * 20, h = 531 * 20;
    Bits rect;
    rect.put(15, 5);
    for (int v : {0, w, 0, h}) rect.put(v, 15);
    QByteArray body = u16(id) + rect.finish();
    body += char(1);                     // one fill style
    body += char(0x41) + u16(bitmapId);  // clipped bitmap, smoothed
    Bits m;
    m.put(1, 1);
    m.put(24, 5);
    m.put(20 << 16, 24);
    m.put(20 << 16, 24);
    m.put(0, 1);
    m.put(0, 5);
    body += m.finish();
    body += char(0);     // no line styles
    body += char(0x10);  // 1 fill bit, 0 line bits
    Bits r;
    r.put(0, 1);
    r.put(0b00101, 5);  // fill1, move to
    r.put(1, 5);        // move bits (0, 0)
    r.put(0, 1);
    r.put(0, 1);
    r.put(1, 1);  // fill1 = 1
    auto line = [&](int dx, int dy) {
        r.put(0b11, 2);
        r.put(14, 4);  // 16 bits
        r.put(1, 1);
        r.put(dx, 16);
        r.put(dy, 16);
    };
    line(w, 0);
    line(0, h);
    line(-w, 0);
    line(0, -h);
    r.put(0, 6);
    return body + r.finish();
}

QByteArray editText(int id) {
    Bits rect;
    rect.put(15, 5);
    for (int v : {0, 6000, 0, 800}) rect.put(v, 15);
    QByteArray body = u16(id) + rect.finish();
    body += char(0x80 | 0x04 | 0x08);  // has text, colour, read-only
    body += char(0x80 | 0x08);         // font class, border
    body += QByteArray(1, '\0');       // font class ""
    body += u16(360);                  // 18 px
    body += QByteArray("\x20\x20\x60\xFF", 4);
    body += QByteArray("lyric\0", 6);
    body += QByteArray("\0", 1);
    return body;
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
        const QByteArray bitsTag = u16(1 + i) + jpeg;
        const QByteArray shapeTag = photoShape(10 + i, 1 + i);
        pm::Status st = swf::parseDrawableDefinition(21, swf::Reader(bitsTag), dictionary);
        if (st.ok()) st = swf::parseDrawableDefinition(32, swf::Reader(shapeTag), dictionary);
        if (!st.ok()) {
            std::fprintf(stderr, "building the movie failed: %s\n", qPrintable(st.error()));
            return 1;
        }
    }
    const QByteArray textTag = editText(20);
    if (!swf::parseDrawableDefinition(37, swf::Reader(textTag), dictionary).ok()) return 1;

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
