/*
 * Strips a name's last extension for display, keeping dotless and dot-leading names whole.
 */
#include "shell/filenames.h"

namespace album {

QString NameWithoutExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

}  // namespace album
