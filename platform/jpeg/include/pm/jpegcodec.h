#pragma once
// JPEG encoding and decoding with libjpeg. Every function releases all of its
// libjpeg objects on every path, including when the library reports an error.

#include "pm/result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pm {

// The quality every album JPEG is written with.
inline constexpr int kAlbumJpegQuality = 90;

// Compresses an image as a baseline (not progressive), colour JPEG. An image
// with alpha is flattened onto black. An error for a null image.
Result<QByteArray> encodeJpeg(const QImage& image, int quality = kAlbumJpegQuality);

// Writes an image as a JPEG file, replacing any file at the path. The file is
// written beside the target and renamed over it, so a failure (a full disk, a
// missing folder) leaves an earlier file at the path untouched.
Status writeJpegFile(const QImage& image, const QString& path, int quality = kAlbumJpegQuality);

struct DecodeOptions {
    // When both are positive, the decoder scales by the largest DCT-domain
    // factor (1/1, 1/2, 1/4 or 1/8) that keeps the picture at least this large
    // in both directions; otherwise it decodes at full size.
    int minWidth = 0;
    int minHeight = 0;
};

// What a decode met besides the picture.
struct DecodeNotes {
    // The data ended before the picture did (a file cut short): the rows that
    // were read are kept and the rest is filled, as libjpeg does.
    bool endedEarly = false;
};

// Decodes a JPEG held in memory into an RGB32 image. Grey and CMYK/YCCK files
// are converted to colour. An error (with libjpeg's text) for anything that is
// not a decodable JPEG. `notes`, when given, receives what the decode met.
Result<QImage> decodeJpeg(const QByteArray& data, const DecodeOptions& options = {}, DecodeNotes* notes = nullptr);

// Reads and decodes a JPEG file.
Result<QImage> decodeJpegFile(const QString& path, const DecodeOptions& options = {});

// The size stored in a JPEG's header, without decoding it.
Result<QSize> jpegSize(const QByteArray& data);

}  // namespace pm
