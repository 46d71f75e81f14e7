// Parser of the text fields' HTML subset.

#include "render/htmltext.h"

#include <QRegularExpression>

namespace swf::render {

namespace {

// Caps against hostile input: nesting of font/b/i/u tags, and paragraphs.
constexpr int kMaxFormatNesting = 64;
// Both parsers stop adding paragraphs once this many are collected; any later text is parsed but
// dropped.
constexpr size_t kMaxParagraphs = 10000;

// Extends the last span when it has the same format and ends where the text ends, so "ab" then
// "cd" in one format leave a single span {0, 4}. Empty text adds nothing, so no span has zero
// length.
void appendText(Paragraph& para, const QString& text, const TextFormat& format) {
    if (text.isEmpty()) return;
    if (!para.formats.empty() && para.formats.back().format == format &&
        para.formats.back().start + para.formats.back().length == para.text.size()) {
        para.formats.back().length += static_cast<int>(text.size());
    } else {
        para.formats.push_back({static_cast<int>(para.text.size()), static_cast<int>(text.size()), format});
    }
    para.text += text;
}

// An entity must close with ';' at most 10 characters after its '&'. If it does not, or the name
// is unknown, the '&' is copied and scanning resumes right after it, so "&foo;" stays literal.
QString decodeEntities(const QString& text) {
    if (!text.contains(QLatin1Char('&'))) return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
            continue;
        }
        const int semi = static_cast<int>(text.indexOf(QLatin1Char(';'), i));
        if (semi < 0 || semi - i > 10) {
            out += text[i];
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        QString value;
        if (name == QLatin1String("lt")) value = QStringLiteral("<");
        else if (name == QLatin1String("gt")) value = QStringLiteral(">");
        else if (name == QLatin1String("amp")) value = QStringLiteral("&");
        else if (name == QLatin1String("quot")) value = QStringLiteral("\"");
        else if (name == QLatin1String("apos")) value = QStringLiteral("'");
        else if (name == QLatin1String("nbsp")) value = QString(QChar(0xA0));
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code =
                name.startsWith(QLatin1String("#x")) ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok);
            // Rejects zero and values beyond the Unicode range, so "&#0;" and "&#x110000;" are
            // left as written. "&#x41;" parses to 0x41 and becomes 'A'.
            if (ok && code > 0 && code < 0x110000)
                value = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        }
        if (value.isNull()) {
            out += text[i];
            continue;
        }
        out += value;
        // The loop's increment then steps past the ';'.
        i = semi;
    }
    return out;
}

// Matches name=value pairs whose value is in double quotes, in single quotes or bare up to
// whitespace or '>'. The first pair whose name matches without regard to case wins. A missing
// attribute gives a null string, which callers treat as empty.
QString attribute(const QString& tag, const QString& name) {
    static const QRegularExpression re(QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    auto it = re.globalMatch(tag);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) == 0) {
            if (m.capturedStart(2) >= 0) return m.captured(2);
            if (m.capturedStart(3) >= 0) return m.captured(3);
            return m.captured(4);
        }
    }
    return QString();
}

// The value is compared in lower case, so "CENTER" gives 2; empty or unknown values give the
// fallback.
int alignOf(const QString& value, int fallback) {
    const QString v = value.toLower();
    if (v == QLatin1String("left")) return 0;
    if (v == QLatin1String("right")) return 1;
    if (v == QLatin1String("center")) return 2;
    if (v == QLatin1String("justify")) return 3;
    return fallback;
}

}  // namespace

// Scans the spans in order; an index outside every span, as in an empty paragraph, gets the
// paragraph's fallback format.
const TextFormat& Paragraph::formatAt(int index) const {
    for (const FormatSpan& span : formats)
        if (index >= span.start && index < span.start + span.length) return span.format;
    return fallback;
}

// CRLF is replaced before lone CR so that it counts as one break: "a\r\nb\rc" gives three
// paragraphs. Empty text still gives one empty paragraph, because splitting "" yields one part.
std::vector<Paragraph> plainParagraphs(const QString& text, const TextFormat& base, int baseAlign) {
    std::vector<Paragraph> out;
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : normal.split(QLatin1Char('\n'))) {
        if (out.size() >= kMaxParagraphs) break;
        Paragraph para;
        para.align = baseAlign;
        para.fallback = base;
        appendText(para, line, base);
        out.push_back(std::move(para));
    }
    return out;
}

std::vector<Paragraph> parseHtmlText(const QString& html, const TextFormat& base, int baseAlign) {
    std::vector<Paragraph> out;
    // stack[0] is the base format and stack always holds one more entry than openTags, each entry
    // being the format inside the matching tag.
    std::vector<TextFormat> stack{base};
    std::vector<QString> openTags;
    Paragraph current;
    current.align = baseAlign;
    current.fallback = base;
    bool paragraphHasContent = false;
    // Files the current paragraph and starts one with the given alignment, whose fallback is the
    // innermost open format.
    auto newParagraph = [&](int align) {
        if (out.size() < kMaxParagraphs) out.push_back(std::move(current));
        current = Paragraph();
        current.align = align;
        current.fallback = stack.back();
        paragraphHasContent = false;
    };
    int i = 0;
    const int n = static_cast<int>(html.size());
    while (i < n) {
        if (html[i] != QLatin1Char('<')) {
            int end = static_cast<int>(html.indexOf(QLatin1Char('<'), i));
            if (end < 0) end = n;
            QString chunk = decodeEntities(html.mid(i, end - i));
            // Line breaks in the source separate paragraphs, as <br> does.
            chunk.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            chunk.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            const QStringList parts = chunk.split(QLatin1Char('\n'));
            for (int k = 0; k < parts.size(); ++k) {
                if (k > 0) newParagraph(current.align);
                appendText(current, parts[k], stack.back());
                if (!parts[k].isEmpty()) paragraphHasContent = true;
            }
            i = end;
            continue;
        }
        // A '<' with no '>' consumes the rest of the input as one tag.
        int end = static_cast<int>(html.indexOf(QLatin1Char('>'), i));
        if (end < 0) end = n;
        const QString tag = html.mid(i + 1, end - i - 1).trimmed();
        i = end + 1;
        const bool closing = tag.startsWith(QLatin1Char('/'));
        // The name ends at the first whitespace or '/', so "br/" and "br clear=x" both read as
        // "br".
        QString name =
            (closing ? tag.mid(1) : tag).section(QRegularExpression(QStringLiteral("[\\s/]")), 0, 0).toLower();
        if (name == QLatin1String("br")) {
            newParagraph(current.align);
        } else if (name == QLatin1String("p")) {
            if (!closing) {
                // An opening <p> only breaks when the current paragraph holds text, so "</p><p>"
                // does not leave an empty paragraph between them.
                if (paragraphHasContent || !current.text.isEmpty()) newParagraph(current.align);
                current.align = alignOf(attribute(tag, QStringLiteral("align")), baseAlign);
            } else {
                // A closing </p> always ends the paragraph and returns to the base alignment.
                newParagraph(baseAlign);
            }
        } else if (name == QLatin1String("font") || name == QLatin1String("b") || name == QLatin1String("i") ||
                   name == QLatin1String("u")) {
            if (closing) {
                // Pop back to the matching open tag, if any.
                for (int k = static_cast<int>(openTags.size()) - 1; k >= 0; --k) {
                    if (openTags[k] == name) {
                        openTags.resize(k);
                        stack.resize(k + 1);
                        break;
                    }
                }
            } else if (openTags.size() < kMaxFormatNesting) {
                TextFormat f = stack.back();
                if (name == QLatin1String("b")) f.bold = true;
                else if (name == QLatin1String("i")) f.italic = true;
                else if (name == QLatin1String("u")) f.underline = true;
                else {
                    const QString color = attribute(tag, QStringLiteral("color"));
                    // Only the "#rrggbb" form is read; the alpha of the inherited colour is kept.
                    if (color.startsWith(QLatin1Char('#')) && color.size() == 7) {
                        bool ok = false;
                        const uint v = color.mid(1).toUInt(&ok, 16);
                        if (ok) f.color = Rgba{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), f.color.a};
                    }
                    const QString size = attribute(tag, QStringLiteral("size"));
                    if (!size.isEmpty()) {
                        bool ok = false;
                        const double v = size.toDouble(&ok);
                        if (ok) {
                            // "+n"/"-n" are relative to the current size, in pixels.
                            const double px = (size.startsWith(QLatin1Char('+')) || size.startsWith(QLatin1Char('-')))
                                                  ? f.size / 20 + v
                                                  : v;
                            // Sizes are given in pixels and stored in twips. "+2" on 240 twips
                            // gives 12 + 2 = 14 px, which is stored as 280. Values are clamped to
                            // 1 to 1000 px.
                            f.size = std::clamp(px, 1.0, 1000.0) * 20;
                        }
                    }
                    const QString face = attribute(tag, QStringLiteral("face"));
                    if (!face.isEmpty()) f.face = face;
                }
                openTags.push_back(name);
                stack.push_back(f);
            }
        }
    }
    // The last paragraph is kept if it has text, or if nothing has been filed yet so the result is
    // never empty. An empty paragraph after a final <br> is therefore dropped.
    if (!current.text.isEmpty() || out.empty()) newParagraph(baseAlign);
    return out;
}

}  // namespace swf::render
