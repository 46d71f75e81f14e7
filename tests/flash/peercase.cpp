/*
 * Reads a case's TOML text, line by line, into CaseSettings, handling only the keys those cases
 * use. Each line loses its comment and is then either a table header or a key = value pair. A
 * header sets the current table's key parts and whether it is an array table. A pair is read
 * against that table. Image comparisons are found or created by name through one lambda, and each
 * `[[image_comparisons.NAME.checks]]` header appends a fresh check for the following keys to fill.
 * A bad header, a line without '=', or a number that will not parse stops parsing with an error
 * naming the 1-based line.
 */
#include "peercase.h"

#include <QRegularExpression>
#include <QStringList>

namespace peer {

namespace {

// Drops one pair of surrounding double quotes after trimming; text with a lone quote or no quotes
// comes back only trimmed, and escapes inside are left as they are.
QString unquote(QString s) {
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"'))) return s.mid(1, s.size() - 2);
    return s;
}

// Splits a table header's dotted key, keeping quoted parts whole.
QStringList splitKey(const QString& key) {
    // Quotes toggle the quoted state and are themselves dropped, so `a."b.c".d` gives a, b.c, d;
    // an empty key yields a single empty part.
    QStringList parts;
    QString current;
    bool quoted = false;
    for (QChar c : key) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (c == QLatin1Char('.') && !quoted) {
            parts << current.trimmed();
            current.clear();
        } else current += c;
    }
    parts << current.trimmed();
    return parts;
}

// Cuts at the first '#' outside double quotes, so `name = "a#b" # x` keeps `name = "a#b" `;
// backslash-escaped quotes are not recognised.
QString stripComment(const QString& line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"')) quoted = !quoted;
        if (line[i] == QLatin1Char('#') && !quoted) return line.left(i);
    }
    return line;
}

}  // namespace

pm::Result<CaseSettings> parseCaseSettings(const QString& tomlText) {
    CaseSettings settings;
    QStringList table;  // the current table's key parts
    bool arrayTable = false;
    // Returns the comparison with this name, or appends one with trigger -1 and no checks; the
    // reference stays valid only until the next push_back into images.
    auto image = [&](const QString& name) -> ImageComparison& {
        for (auto& c : settings.images)
            if (c.name == name) return c;
        settings.images.push_back({name, -1, {}});
        return settings.images.back();
    };
    // Any unquoted value other than "low" selects High.
    auto setQuality = [&](const QString& value) {
        settings.quality = unquote(value) == QLatin1String("low") ? swf::Quality::Low : swf::Quality::High;
    };

    int lineNumber = 0;
    for (const QString& rawLine : tomlText.split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QString line = stripComment(rawLine).trimmed();
        if (line.isEmpty()) continue;
        // The `[[` test must come before the `[` test because both headers start with '['.
        if (line.startsWith(QLatin1String("[["))) {
            if (!line.endsWith(QLatin1String("]]")))
                return pm::makeError(QStringLiteral("line %1: bad table header").arg(lineNumber));
            // Drops two brackets on each side, so `[[image_comparisons.foo.checks]]` gives
            // image_comparisons, foo, checks, and the new empty check becomes the target of the
            // keys that follow.
            table = splitKey(line.mid(2, line.size() - 4));
            arrayTable = true;
            if (table.size() == 3 && table[0] == QLatin1String("image_comparisons") &&
                table[2] == QLatin1String("checks"))
                image(table[1]).checks.push_back({});
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return pm::makeError(QStringLiteral("line %1: bad table header").arg(lineNumber));
            table = splitKey(line.mid(1, line.size() - 2));
            arrayTable = false;
            // A plain comparison header registers the name even when no keys follow, so it still
            // gets compared.
            if (table.size() == 2 && table[0] == QLatin1String("image_comparisons")) image(table[1]);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 rejects both a missing '=' and an empty key.
        if (eq <= 0) return pm::makeError(QStringLiteral("line %1: expected key = value").arg(lineNumber));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool ok = true;
        // num_frames and num_ticks both set frames; log_warnings is false only for the exact text
        // false, and other top-level keys are ignored.
        if (table.isEmpty()) {
            if (key == QLatin1String("num_frames") || key == QLatin1String("num_ticks"))
                settings.frames = value.toInt(&ok);
            else if (key == QLatin1String("log_warnings")) settings.logWarnings = value != QLatin1String("false");
        } else if (table[0] == QLatin1String("image_comparisons") && table.size() >= 2) {
            ImageComparison& c = image(table[1]);
            // Keys under an array table go to the newest check; the empty guard covers a
            // three-part array header whose last part is not checks.
            if (arrayTable && table.size() == 3) {
                if (c.checks.empty()) c.checks.push_back({});
                if (key == QLatin1String("tolerance")) c.checks.back().tolerance = value.toInt(&ok);
                else if (key == QLatin1String("max_outliers")) c.checks.back().maxOutliers = value.toLong(&ok);
            } else {
                // In the plain comparison table, tolerance and max_outliers go to the first check,
                // which is created if needed.
                if (key == QLatin1String("trigger")) c.trigger = value.toInt(&ok);
                else if (key == QLatin1String("tolerance") || key == QLatin1String("max_outliers")) {
                    if (c.checks.empty()) c.checks.push_back({});
                    if (key == QLatin1String("tolerance")) c.checks.front().tolerance = value.toInt(&ok);
                    else c.checks.front().maxOutliers = value.toLong(&ok);
                }
            }
        } else if (table[0] == QLatin1String("player_options")) {
            // Only quality is taken from this inline table; any other fields in it are ignored.
            if (table.size() == 1 && key == QLatin1String("with_renderer")) {
                // an inline table: { optional = false, quality = "high" }
                static const QRegularExpression quality(QStringLiteral("quality\\s*=\\s*(\"[^\"]*\")"));
                const auto m = quality.match(value);
                if (m.hasMatch()) setQuality(m.captured(1));
            } else if (table.size() == 1 && key == QLatin1String("viewport_dimensions")) {
                // { width = 400, height = 400, scale_factor = 1.0 }
                static const QRegularExpression width(QStringLiteral("width\\s*=\\s*(\\d+)"));
                static const QRegularExpression height(QStringLiteral("height\\s*=\\s*(\\d+)"));
                // Both width and height must appear as digit runs, or the line fails as a bad
                // number; `{ width = 400, height = 300 }` gives QSize(400, 300).
                const auto w = width.match(value), h = height.match(value);
                if (!w.hasMatch() || !h.hasMatch()) ok = false;
                else settings.viewport = QSize(w.captured(1).toInt(), h.captured(1).toInt());
            } else if (table.size() == 2 && table[1] == QLatin1String("with_renderer") &&
                       key == QLatin1String("quality")) {
                setQuality(value);
            }
        }
        // ok goes false when toInt or toLong fails or a viewport dimension is missing; the error
        // quotes the raw value.
        if (!ok) return pm::makeError(QStringLiteral("line %1: bad number \"%2\"").arg(lineNumber).arg(value));
    }
    // Leaves every comparison with at least one check, so a bare comparison gets tolerance 0 and
    // maxOutliers 0.
    for (auto& c : settings.images)
        if (c.checks.empty()) c.checks.push_back({});
    return settings;
}

}  // namespace peer
