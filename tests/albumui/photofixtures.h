#pragma once
// Small JPEG photos for the album tests, made on the fly.

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

namespace albumtest {

// A JPEG of `size` whose left half is `left` and right half `right`.
QByteArray twoColourJpeg(const QSize& size, const QColor& left, const QColor& right);

// The same bytes with an APP1 Exif segment carrying `orientation` (1 to 8),
// little- or big-endian.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool littleEndian = true);

// Writes a photo file (creating folders) and returns its path.
QString writePhoto(const QString& path, const QSize& size = QSize(400, 300), const QColor& left = Qt::red,
                   const QColor& right = Qt::blue);

}  // namespace albumtest

namespace albumtest {

// A minimal uncompressed SWF movie of `frames` frames at 25 a second on a
// stage of `stage` pixels; `fsCommand`, when given, is sent from frame 1 as
// "FSCommand:" + fsCommand.
QByteArray minimalSwf(int frames, const QString& fsCommand = QString(), const QSize& stage = QSize(252, 188));
// A movie of our designs' stage (352 x 288) whose first frame loads the first
// stage picture, as our designs do, into `target` (a clip path; "_root"
// puts the picture in place of the movie).
QByteArray stagePictureSwf(int frames, const QString& target = QStringLiteral("_root"));

}  // namespace albumtest
