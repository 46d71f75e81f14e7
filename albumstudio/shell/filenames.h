#pragma once
// Names shown for imported files.

#include <QString>

namespace album {

// A file's display name: its file name without the last four characters (the
// ".jpg", ".mp3" ... extension). Characters are counted as characters, so a
// Chinese name loses exactly four characters, never half of one. Names of four
// characters or fewer become empty.
QString NameWithoutExtension(const QString& fileName);

}  // namespace album
