#include "shell/filenames.h"

namespace album {

QString NameWithoutExtension(const QString& fileName) {
    // Count code points, so a character outside the Basic Multilingual Plane
    // (two UTF-16 units) still counts as one character.
    qsizetype end = fileName.size();
    for (int dropped = 0; dropped < 4 && end > 0; ++dropped) {
        --end;
        if (end > 0 && fileName.at(end).isLowSurrogate() && fileName.at(end - 1).isHighSurrogate()) --end;
    }
    return fileName.left(end);
}

}  // namespace album
