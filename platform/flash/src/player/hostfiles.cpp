#include "swf/hostfiles.h"

#include "pm/gbk.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace swf {

namespace {

// Where `path` (inside `folder` by its name) really is once symbolic links are
// followed: its canonical path when it exists, its own name when neither it
// nor any folder on the way down from `folder` exists. An error when a link
// on the way leads outside `folder`, or nowhere.
pm::Result<QString> insideFolder(const QString& folder, const QString& path) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty()) return path;  // no folder: nothing in it can be read
    const QString prefix =
        canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder : canonicalFolder + QLatin1Char('/');
    // The deepest part of the path that exists decides: every link up to it
    // is followed by its canonical path, and nothing below it exists.
    QString existing = path;
    while (existing.size() > folder.size()) {
        const QFileInfo info(existing);
        if (info.isSymLink() && !info.exists()) return pm::makeError(QStringLiteral("a link that leads nowhere"));
        if (info.exists()) break;
        existing = info.path();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical != canonicalFolder && !canonical.startsWith(prefix))
        return pm::makeError(QStringLiteral("a link leads outside the movie's folder"));
    return existing == path ? canonical : path;
}

}  // namespace

pm::Result<QString> resolveMovieFile(const QString& baseFolder, const QString& url) {
    auto refuse = [&](const QString& why) {
        return pm::makeError(QStringLiteral("refused to load \"%1\": %2").arg(url, why));
    };
    if (baseFolder.isEmpty()) return refuse(QStringLiteral("the movie has no folder"));
    QString name = url;
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) name.truncate(cut);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty()) return refuse(QStringLiteral("no file name"));
    if (name.startsWith(QLatin1Char('/'))) return refuse(QStringLiteral("absolute paths are not allowed"));
    // "c:", "file:", "http:" ... (a scheme or a drive letter)
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(name).hasMatch()) return refuse(QStringLiteral("only files beside the movie can be loaded"));
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == QLatin1String("..")) return refuse(QStringLiteral("\"..\" is not allowed"));
    if (parts.isEmpty()) return refuse(QStringLiteral("no file name"));
    const QString path = QDir(baseFolder).filePath(parts.join(QLatin1Char('/')));
    auto inside = insideFolder(baseFolder, path);
    if (!inside) return refuse(inside.error());
    return inside;
}

namespace {

QByteArray urlDecode(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out.append(' ');
        } else if (c == '%' && i + 2 < in.size() + 0 && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
            out.append(static_cast<char>(hex(in[i + 1]) * 16 + hex(in[i + 2])));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

}  // namespace

std::vector<std::pair<QString, QString>> parseUrlVariables(const QByteArray& text, int swfVersion) {
    std::vector<std::pair<QString, QString>> out;
    auto decode = [&](const QByteArray& bytes) {
        const QByteArray raw = urlDecode(bytes);
        return swfVersion >= 6 ? QString::fromUtf8(raw) : pm::decodeUtf8OrGbk(raw);
    };
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        const QString decodedName = decode(name).trimmed();
        if (decodedName.isEmpty()) continue;
        out.emplace_back(decodedName, decode(value));
        if (out.size() >= 10000) break;
    }
    return out;
}

}  // namespace swf
