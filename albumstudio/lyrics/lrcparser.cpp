#include "lyrics/lrcparser.h"

#include "pm/gbk.h"
#include "pm/systemerror.h"

#include <QFile>

#include <algorithm>
#include <array>

namespace album {
namespace {

// Positions in a line start at 1; position 0 reads the first character, as
// the scan below expects. A position past the end reads nothing.
QChar charAt(const QString& s, qsizetype position) {
    const qsizetype index = position == 0 ? 0 : position - 1;
    return index < s.size() ? s.at(index) : QChar();
}

// The `count` characters after `position` (that is, from position + 1),
// clamped to the line: a range running past the end gives what there is.
QString charactersAfter(const QString& s, qsizetype position, qsizetype count) {
    if (position >= s.size() || count <= 0) return QString();
    return s.mid(position, std::min(count, s.size() - position));
}

// The time rows of one line that does not end in "]", appended to `rows`,
// tags from the rightmost to the leftmost.
void parseTaggedLine(QString s, QList<LyricLine>& rows) {
    const qsizetype len = s.size();
    // Positions of the "[" and "]" found, in the order found (right to left).
    QList<qsizetype> opens;
    QList<qsizetype> closes;
    QString previousText;  // the text of the row made for the previous "["
    // The last character is never examined: a line ending in "]" is a header
    // line and never comes here, and a "[" there opens nothing.
    for (qsizetype p = len - 1; p >= 0; --p) {
        const QChar c = charAt(s, p);
        if (c == u']') closes.append(p);
        if (p == 0 || c != u'[') continue;
        const qsizetype k = opens.size();
        // The k-th "[" found pairs with the k-th "]" found. With no "]" left
        // to pair with, this "[" is plain text of the line.
        if (k >= closes.size()) continue;
        opens.append(p);
        const qsizetype q = closes.at(k);
        LyricLine row;
        row.timeTag = charactersAfter(s, p, q - p - 1);
        if (k == 0) {
            row.text = charactersAfter(s, q, len - q);  // s is still whole here
        } else if (closes.last() + 1 == opens.at(k - 1)) {
            row.text = previousText;  // "]" directly followed by the tag found before
        } else {
            row.text = charactersAfter(s, q, s.size() - q);  // up to that tag
        }
        previousText = row.text;
        rows.append(row);
        s.truncate(p - 1);  // everything before this "["
    }
}

const std::array<QString, 4> kHeaderKeys = {QStringLiteral("ti"), QStringLiteral("ar"), QStringLiteral("al"),
                                            QStringLiteral("by")};

}  // namespace

QList<LyricLine> ParseLyricLines(const QStringList& lines) {
    QStringList headers;
    QList<LyricLine> timeline;
    for (const QString& line : lines) {
        if (line.endsWith(u']')) headers.append(line);
        else if (!line.isEmpty()) parseTaggedLine(line, timeline);
    }

    // Header tags followed by text were read as time rows: move them back.
    for (const QString& key : kHeaderKeys) {
        for (qsizetype i = 0; i < timeline.size();) {
            if (timeline.at(i).timeTag.startsWith(key)) {
                headers.append(u'[' + timeline.at(i).timeTag + u']');
                timeline.removeAt(i);
            } else {
                ++i;
            }
        }
    }

    // "[ti:Song]": the two key letters at characters 2 and 3, the value from
    // character 5 to the last but one.
    for (const QString& entry : headers) {
        const QString key = entry.mid(1, 2);
        if (std::find(kHeaderKeys.begin(), kHeaderKeys.end(), key) == kHeaderKeys.end()) continue;
        timeline.append({key, charactersAfter(entry, 4, entry.size() - 5)});
    }
    return timeline;
}

QStringList SplitLyricText(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

QList<LyricLine> ParseLyricBytes(const QByteArray& bytes) {
    return ParseLyricLines(SplitLyricText(pm::decodeUtf8OrGbk(bytes)));
}

pm::Result<QList<LyricLine>> ReadLyricFile(const QString& path) {
    QFile file(path);
    const auto cannotRead = [&] {
        return pm::makeError(QStringLiteral("无法读取歌词文件 %1：%2").arg(path, pm::fileErrorText(file)));
    };
    const auto tooLarge = [&] {
        return pm::makeError(QStringLiteral("歌词文件 %1 太大（超过 %2 MB），不是 LRC 歌词文件")
                                 .arg(path)
                                 .arg(kMaxLyricFileBytes / (1024 * 1024)));
    };
    if (!file.open(QIODevice::ReadOnly)) return cannotRead();
    if (file.size() > kMaxLyricFileBytes) return tooLarge();
    // One byte past the limit is read, so that a file growing meanwhile is caught too.
    const QByteArray bytes = file.read(kMaxLyricFileBytes + 1);
    if (file.error() != QFileDevice::NoError) return cannotRead();
    if (bytes.size() > kMaxLyricFileBytes) return tooLarge();
    return ParseLyricBytes(bytes);
}

const LyricLine* FindLyricLine(const QList<LyricLine>& timeline, const QString& key) {
    for (const LyricLine& row : timeline)
        if (row.timeTag.startsWith(key, Qt::CaseInsensitive)) return &row;
    return nullptr;
}

}  // namespace album
