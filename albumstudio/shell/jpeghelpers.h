#pragma once
// Writing album pictures as JPEG files (quality 90, colour, baseline).

#include "pm/result.h"

#include <QImage>
#include <QString>

#include <functional>

namespace album {

// Writes `bitmap` to `path` as a JPEG, replacing any file there. On failure
// the error names the path and the cause; an earlier file at the path stays.
pm::Status SaveBitmapAsJpeg(const QImage& bitmap, const QString& path);

// Runs `pump` once (a window passes a call that processes its pending events),
// then reads the BMP file at `bmpPath` and writes it to
// `jpegPath` with SaveBitmapAsJpeg. An unreadable BMP is an error.
pm::Status ConvertBmpFileToJpeg(const QString& bmpPath, const QString& jpegPath,
                                const std::function<void()>& pump = {});

}  // namespace album
