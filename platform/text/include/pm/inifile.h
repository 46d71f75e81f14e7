#pragma once
// A small reader for INI files whose bytes are GBK (the settings trailers of
// templates and outros, "azlj.ini"). Section and key names compare without
// regard to letter case, as Windows profile functions do; the first of two
// equal keys in a section wins. Lines are "[section]", "key=value", or
// anything else (ignored). Blanks around names and values are trimmed.

#include "pm/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pm {

class IniFile {
public:
    // Parses bytes already in memory. Never fails: unreadable lines are skipped.
    static IniFile fromBytes(const QByteArray& gbkBytes);
    // Reads and parses a file; an error when the file cannot be read.
    static Result<IniFile> fromFile(const QString& path);

    // The value of `key` in `section`, or `fallback` when either is missing.
    QString readString(const QString& section, const QString& key, const QString& fallback = QString()) const;
    // The value of `key` as written: blanks after the value are kept (only the
    // line end is dropped). Used where a value is compared whole, so that a
    // value with trailing blanks does not pass for the plain one.
    QString readRawString(const QString& section, const QString& key, const QString& fallback = QString()) const;
    bool hasKey(const QString& section, const QString& key) const;
    bool hasSection(const QString& section) const;
    QStringList sections() const;

private:
    struct Entry {
        QString section;
        QString key;
        QString value;
        QString rawValue;
    };
    QList<Entry> entries_;
    QStringList sections_;
};

// Writes a section of key/value pairs as GBK INI text (CRLF line ends).
QByteArray writeIniSection(const QString& section, const QList<std::pair<QString, QString>>& keyValues);

}  // namespace pm
