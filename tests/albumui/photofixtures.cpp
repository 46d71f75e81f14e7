/*
 * Makes test inputs in memory: two-colour JPEG photos, an Exif orientation segment spliced into
 * such a JPEG, and minimal SWF movies. twoColourJpeg paints an RGB32 image and encodes it;
 * writePhoto writes its bytes to a file. withExifOrientation builds a one-entry TIFF block in the
 * chosen byte order and places it as an APP1 segment right after the JPEG's start marker. Both
 * movie builders add a first-frame action and then one showFrame per frame wanted.
 */
#include "photofixtures.h"

#include "pm/jpegcodec.h"
#include "shell/workfiles.h"
#include "swfwriter/actions.h"
#include "swfwriter/swfwriter.h"
#include "tempdirs.h"

#include <QImage>
#include <QPainter>

namespace albumtest {

QByteArray twoColourJpeg(const QSize& size, const QColor& left, const QColor& right) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), left);
    // The right half takes the odd column: a width of 5 gives the left 2 columns and the right 3.
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), right);
    painter.end();
    return *pm::encodeJpeg(image);
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool littleEndian) {
    auto u16 = [&](unsigned v) {
        QByteArray b(2, 0);
        // Little-endian puts the low byte first; big-endian reverses the two bytes.
        b[littleEndian ? 0 : 1] = char(v & 0xFF);
        b[littleEndian ? 1 : 0] = char((v >> 8) & 0xFF);
        return b;
    };
    auto u32 = [&](quint32 v) {
        QByteArray b(4, 0);
        // Byte i of the value, counted from the low end, goes to index i, or to index 3 - i for
        // big-endian.
        for (int i = 0; i < 4; ++i) b[littleEndian ? i : 3 - i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    QByteArray tiff = littleEndian ? QByteArray("II") : QByteArray("MM");
    // This is the TIFF header: the byte-order mark, the number 42, and offset 8 to the first IFD,
    // which begins right after the 8-byte header. Then comes the IFD's entry count, 1.
    tiff += u16(42) + u32(8) + u16(1);
    // The entry is tag 0x0112 (orientation), type 3 (SHORT), count 1, and the value in the first
    // two of its four value bytes, padded with zero.
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(unsigned(orientation)) + u16(0);
    // A next-IFD offset of 0 ends the chain.
    tiff += u32(0);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes and the body, but not the FF E1 marker.
    const int length = int(body.size()) + 2;
    QByteArray segment;
    segment += char(0xFF);
    segment += char(0xE1);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += body;
    // The segment goes right after the 2-byte start-of-image marker, where a reader looks for APP
    // segments.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QString writePhoto(const QString& path, const QSize& size, const QColor& left, const QColor& right) {
    testing_support::writeFile(path, twoColourJpeg(size, left, right));
    return path;
}

}  // namespace albumtest

namespace albumtest {

QByteArray minimalSwf(int frames, const QString& fsCommand, const QSize& stage) {
    swfw::Movie movie(stage.width(), stage.height(), 25, 6);
    movie.setBackground({255, 255, 255});
    // The action is added only when a command is given, so the default movie runs silent.
    if (!fsCommand.isEmpty())
        movie.root().doAction(
            swfw::Actions(swfw::Actions::Strings::Inline).getUrl(QStringLiteral("FSCommand:") + fsCommand, QString()));
    // Each showFrame closes one frame, so the movie has exactly `frames` frames.
    for (int i = 0; i < frames; ++i) movie.root().showFrame();
    return movie.finish();
}

QByteArray stagePictureSwf(int frames, const QString& target) {
    swfw::Movie movie(352, 288, 25, 6);
    // The load action is queued before the first showFrame, so it runs on frame 1.
    movie.root().doAction(
        swfw::Actions(swfw::Actions::Strings::Inline).loadMovie(album::workfiles::stagePictureName(1), target));
    for (int i = 0; i < frames; ++i) movie.root().showFrame();
    return movie.finish();
}

}  // namespace albumtest
