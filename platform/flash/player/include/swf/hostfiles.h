#pragma once
// What a movie may read from disk: loadMovie and loadVariables take files
// from the movie's own folder only.

#include "pm/result.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace swf {

// The file a movie's URL names inside `baseFolder`. Refused: an empty URL or
// folder, an absolute path (also "\\server" and drive letters), a scheme
// ("file:", "http:"), and any ".." part. Backslashes count as separators.
// Symbolic links are followed: a file or folder whose link leads outside
// `baseFolder` (or nowhere) is refused; an existing file comes back as its
// canonical path.
// A query ("?x=1") or fragment is dropped.
pm::Result<QString> resolveMovieFile(const QString& baseFolder, const QString& url);

// "name=value&name2=value2" URL-decoded ("+" is a space, %XX a byte). The
// bytes decode as UTF-8 for SWF 6 and later, as GBK before.
std::vector<std::pair<QString, QString>> parseUrlVariables(const QByteArray& text, int swfVersion);

}  // namespace swf
