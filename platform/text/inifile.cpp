/*
 * Reads GBK-encoded INI text into a flat, ordered list of section/key/value entries and a list of
 * section names, and answers lookups by scanning that list from the front. fromBytes decodes the
 * whole buffer once and then walks it line by line. The current section carries from one line to
 * the next, so a key line is filed under the last header seen. Because every lookup stops at the
 * first match, the earlier of two equal keys wins. writeIniSection goes the other way, turning one
 * section back into GBK bytes.
 */
#include "pm/inifile.h"

#include "pm/gbk.h"
#include "pm/systemerror.h"

#include <QFile>

namespace pm {

IniFile IniFile::fromBytes(const QByteArray& gbkBytes) {
    IniFile ini;
    const QString text = fromGbk(gbkBytes);
    QString section;
    for (QStringView rawLine : QStringView(text).split(u'\n')) {
        // Splitting on LF and then dropping a trailing CR reads both LF and CRLF files the same
        // way.
        if (rawLine.endsWith(u'\r')) rawLine.chop(1);
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without "]" is skipped and the section stays unchanged, so the keys after
            // it go to the previous section.
            if (close < 0) continue;
            // The name is trimmed inside the brackets: "[ Main ]" gives "Main".
            section = line.mid(1, close - 1).trimmed().toString();
            // A section named twice, in any letter case, is listed once. Its later keys still
            // append, and they lose to earlier keys of the same name.
            if (!ini.hasSection(section)) ini.sections_.append(section);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // eq <= 0 drops lines with no "=" or with an empty key, such as "=x". A null section means
        // no header has been seen yet, so keys before the first header are dropped.
        if (eq <= 0 || section.isNull()) continue;
        // The raw value keeps trailing blanks: leading ones and the line end go.
        QStringView raw = rawLine.mid(rawLine.indexOf(u'=') + 1);
        while (!raw.isEmpty() && raw.front().isSpace()) raw = raw.mid(1);
        // For "Name = a b  " the value is "a b" and the raw value is "a b  ". The raw value is cut
        // from the untrimmed line, because trimming removes only blanks and so leaves the same
        // first "=".
        ini.entries_.append(
            {section, line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString(), raw.toString()});
    }
    return ini;
}

Result<IniFile> IniFile::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("无法读取文件 %1: %2").arg(path, fileErrorText(file)));
    // An open file can still yield an empty buffer, which parses to an IniFile with no entries.
    return fromBytes(file.readAll());
}

QString IniFile::readString(const QString& section, const QString& key, const QString& fallback) const {
    for (const Entry& e : entries_)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    return fallback;
}

QString IniFile::readRawString(const QString& section, const QString& key, const QString& fallback) const {
    for (const Entry& e : entries_)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.rawValue;
    return fallback;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    for (const Entry& e : entries_)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IniFile::hasSection(const QString& section) const { return sections_.contains(section, Qt::CaseInsensitive); }

QStringList IniFile::sections() const { return sections_; }

QByteArray writeIniSection(const QString& section, const QList<std::pair<QString, QString>>& keyValues) {
    QString text = QLatin1Char('[') + section + QStringLiteral("]\r\n");
    for (const auto& [key, value] : keyValues) text += key + QLatin1Char('=') + value + QStringLiteral("\r\n");
    return toGbk(text);
}

}  // namespace pm
