#pragma once
// Conversion between Unicode text and the GBK code page (glibc iconv), used
// wherever a file format stores GBK bytes: template and outro trailers,
// "azlj.ini", GBK lyric files.

#include <QByteArray>
#include <QString>

namespace pm {

// Decodes GBK bytes. Byte sequences that are not GBK become U+FFFD; the rest
// of the text is kept.
QString fromGbk(const QByteArray& bytes);

// Encodes text as GBK. Characters GBK cannot hold become '?'.
QByteArray toGbk(const QString& text);

// True when the bytes are valid UTF-8 (an optional BOM included). Lyric files
// come in either encoding; this decides which decoder reads them.
bool isValidUtf8(const QByteArray& bytes);

// Decodes a text file's bytes: UTF-8 when they are valid UTF-8 (a leading BOM
// is dropped), GBK otherwise.
QString decodeUtf8OrGbk(const QByteArray& bytes);

}  // namespace pm
