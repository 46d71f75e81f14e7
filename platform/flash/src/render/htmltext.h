#pragma once
// The HTML subset of text fields: <p align>, <font color size face>, <b>,
// <i>, <u>, <br> and character entities, parsed into paragraphs of formatted
// runs. Unknown tags are dropped, their text kept.

#include "swf/types.h"

#include <QString>

#include <vector>

namespace swf::render {

struct TextFormat {
    QString face;       // "" for the default device font
    double size = 240;  // twips
    Rgba color{0, 0, 0, 255};
    bool bold = false, italic = false, underline = false;
    bool operator==(const TextFormat&) const = default;
};

struct FormatSpan {
    int start = 0, length = 0;
    TextFormat format;
};

struct Paragraph {
    QString text;
    int align = 0;                    // 0 left, 1 right, 2 centre, 3 justify
    std::vector<FormatSpan> formats;  // cover the text in order
    TextFormat fallback;
    const TextFormat& formatAt(int index) const;
};

std::vector<Paragraph> parseHtmlText(const QString& html, const TextFormat& base, int baseAlign);
// Plain text: one paragraph per line (CR, LF or CRLF), all in the base format.
std::vector<Paragraph> plainParagraphs(const QString& text, const TextFormat& base, int baseAlign);

}  // namespace swf::render
