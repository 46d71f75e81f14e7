#pragma once
// Names shown for imported files.

#include <QString>

namespace album {

// A file's display name: its file name without its extension, whatever the
// extension (".jpg", ".jpeg", ".heic", ".webp", ".mp3" ...): the part before
// the last ".". A name without a "." (or whose only "." is its first
// character, as in ".hidden") is kept whole.
QString NameWithoutExtension(const QString& fileName);

}  // namespace album
