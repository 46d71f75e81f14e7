#include "photofixtures.h"

#include "pm/jpegcodec.h"
#include "tempdirs.h"

#include <QImage>
#include <QPainter>

namespace albumtest {

QByteArray twoColourJpeg(const QSize& size, const QColor& left, const QColor& right) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), left);
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), right);
    painter.end();
    return *pm::encodeJpeg(image);
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool littleEndian) {
    auto u16 = [&](unsigned v) {
        QByteArray b(2, 0);
        b[littleEndian ? 0 : 1] = char(v & 0xFF);
        b[littleEndian ? 1 : 0] = char((v >> 8) & 0xFF);
        return b;
    };
    auto u32 = [&](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i) b[littleEndian ? i : 3 - i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    QByteArray tiff = littleEndian ? QByteArray("II") : QByteArray("MM");
    tiff += u16(42) + u32(8) + u16(1);
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(unsigned(orientation)) + u16(0);
    tiff += u32(0);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(body.size()) + 2;
    QByteArray segment;
    segment += char(0xFF);
    segment += char(0xE1);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += body;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QString writePhoto(const QString& path, const QSize& size, const QColor& left, const QColor& right) {
    testing_support::writeFile(path, twoColourJpeg(size, left, right));
    return path;
}

}  // namespace albumtest

namespace albumtest {
namespace {

void putU16(QByteArray& out, unsigned v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void putU32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

void putTag(QByteArray& out, unsigned code, const QByteArray& body) {
    if (body.size() < 63) {
        putU16(out, (code << 6) | unsigned(body.size()));
    } else {
        putU16(out, (code << 6) | 0x3F);
        putU32(out, quint32(body.size()));
    }
    out += body;
}

// The stage rectangle in twips, 16 bits per field.
QByteArray stageRect(const QSize& stage) {
    const quint32 fields[4] = {0, quint32(stage.width() * 20), 0, quint32(stage.height() * 20)};
    QByteArray bytes;
    quint64 bits = 0;
    int count = 0;
    auto push = [&](quint32 value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            bits = (bits << 1) | ((value >> i) & 1);
            if (++count == 8) {
                bytes += char(bits & 0xFF);
                bits = 0;
                count = 0;
            }
        }
    };
    push(16, 5);
    for (quint32 field : fields) push(field, 16);
    if (count > 0) bytes += char((bits << (8 - count)) & 0xFF);
    return bytes;
}

}  // namespace

QByteArray minimalSwf(int frames, const QString& fsCommand, const QSize& stage) {
    QByteArray body = stageRect(stage);
    putU16(body, 25 << 8);  // frame rate, 8.8 fixed point
    putU16(body, unsigned(frames));
    putTag(body, 9, QByteArray("\xFF\xFF\xFF", 3));  // white background
    if (!fsCommand.isEmpty()) {
        QByteArray action;
        const QByteArray url = "FSCommand:" + fsCommand.toUtf8();
        QByteArray getUrl = url + '\0' + QByteArray(1, '\0');
        action += char(0x83);
        putU16(action, unsigned(getUrl.size()));
        action += getUrl;
        action += char(0);
        putTag(body, 12, action);
    }
    for (int i = 0; i < frames; ++i) putTag(body, 1, {});
    putTag(body, 0, {});
    QByteArray swf("FWS");
    swf += char(6);
    putU32(swf, quint32(8 + body.size()));
    return swf + body;
}

}  // namespace albumtest
