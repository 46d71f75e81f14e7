#pragma once
// HEIC/HEIF decoding through libheif, private to the photo renderer.

#include "pm/result.h"

#include <QByteArray>
#include <QImage>

namespace pm::detail {

// True when `bytes` begin like a HEIF file (an ISO media file whose brand
// names a HEIF still picture), whether or not libheif can decode its codec.
bool looksLikeHeif(const QByteArray& bytes);

// Decodes the primary picture of a HEIF file at full size, with the file's
// own rotation, mirroring and cropping applied (phones store pictures sideways
// and record the turn there). An error with libheif's text for a file that
// cannot be decoded, or whose picture exceeds `maxPixels`.
Result<QImage> decodeHeif(const QByteArray& bytes, qint64 maxPixels);

}  // namespace pm::detail
