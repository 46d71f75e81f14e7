/*
 * Maps the lyric style dialog's choices to the texts stored in a LyricStyle and to the Flash
 * variables that carry them, and maps a stored style back to control positions. Each Choose
 * function writes through a pointer to a LyricStyle member, then looks up the variable's name in
 * kLyricStyleVariables by that same member pointer, so the stored text and the variable sent are
 * the same text. ChoicesOfLyricStyle reverses the tables by comparing texts exactly.
 * ApplyLyricStyle sends every table entry and then the outline colour, which it derives from the
 * text colour.
 */
#include "lyrics/lyricstyle.h"

#include <array>

namespace album {
namespace {

// A colour box item and the text stored for it. The order of kColors is the box's item order, so
// an item index picks its entry directly.
struct ColorChoice {
    const char16_t* item;
    const char16_t* value;
};
constexpr std::array<ColorChoice, 8> kColors = {{
    {u"黑色", u"0x000000"},
    {u"白色", u"0xFFFFFF"},
    {u"红色", u"0xFF0000"},
    {u"绿色", u"0x00FF00"},
    {u"蓝色", u"0x0000FF"},
    {u"洋红色", u"0xFF00FF"},
    {u"黄色", u"0xFFFF00"},
    {u"青色", u"0x00FFFF"},
}};

// Indexed by the LyricAlignment value, so this order must stay Left, Center, Right as in the enum.
const std::array<QString, 3> kAlignments = {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")};

QString truthText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The variable that carries `field`, from the one table of style variables.
QString variableOf(QString LyricStyle::*field) {
    for (const LyricStyleVariable& v : kLyricStyleVariables)
        if (v.field == field) return QString::fromLatin1(v.variable);
    // A member with no entry in the table gives an empty variable name. store still writes the
    // value into the style.
    return QString();
}

// The member is written first, then the pair is returned, so the caller's style and the preview
// receive the same text.
FlashVariable store(LyricStyle& style, QString LyricStyle::*field, const QString& value) {
    style.*field = value;
    return {variableOf(field), value};
}

}  // namespace

QStringList LyricColorItems() {
    QStringList items;
    for (const ColorChoice& c : kColors) items << QString::fromUtf16(c.item);
    return items;
}

QStringList LyricSizeItems() {
    QStringList items;
    // With 3 and 80 this gives 78 items. Item 0 is "3" and item 77 is "80".
    for (int size = kLyricSizeMin; size <= kLyricSizeMax; ++size) items << QString::number(size);
    return items;
}

FlashVariable ChooseLyricAlignment(LyricStyle& style, LyricAlignment alignment) {
    return store(style, &LyricStyle::align, kAlignments.at(static_cast<size_t>(alignment)));
}

FlashVariable ChooseLyricWeight(LyricStyle& style, LyricWeight weight) {
    // Only Bold stores "true"; Standard stores "false".
    return store(style, &LyricStyle::bold, truthText(weight == LyricWeight::Bold));
}

FlashVariable ChooseLyricItalic(LyricStyle& style, bool checked) {
    return store(style, &LyricStyle::italic, truthText(checked));
}

FlashVariable ChooseLyricUnderline(LyricStyle& style, bool checked) {
    return store(style, &LyricStyle::underline, truthText(checked));
}

FlashVariable ChooseLyricOutline(LyricStyle& style, bool checked) {
    return store(style, &LyricStyle::outline, truthText(checked));
}

std::optional<FlashVariable> ChooseLyricColor(LyricStyle& style, int item) {
    // An index outside 0..7, such as -1 from a box with no current item, stores nothing.
    if (item < 0 || item >= static_cast<int>(kColors.size())) return std::nullopt;
    return store(style, &LyricStyle::color, QString::fromUtf16(kColors.at(static_cast<size_t>(item)).value));
}

std::optional<FlashVariable> ChooseLyricSize(LyricStyle& style, int item) {
    // Item 0 is size 3, so the highest item is 80 - 3 = 77, which stores "80".
    if (item < 0 || item > kLyricSizeMax - kLyricSizeMin) return std::nullopt;
    return store(style, &LyricStyle::size, QString::number(item + kLyricSizeMin));
}

LyricStyleChoices ChoicesOfLyricStyle(const LyricStyle& style) {
    LyricStyleChoices choices;
    // With no exact match, alignment stays empty. For example, "Left" with a capital letter
    // matches nothing.
    for (size_t i = 0; i < kAlignments.size(); ++i)
        if (style.align == kAlignments.at(i)) choices.alignment = static_cast<LyricAlignment>(i);
    for (size_t i = 0; i < kColors.size(); ++i)
        if (style.color == QString::fromUtf16(kColors.at(i).value)) choices.colorItem = static_cast<int>(i);
    // Bold, italic and underline are on only for exactly "true". The outline is off only for
    // exactly "false", so an empty or unknown text shows it checked, as the default of
    // LyricStyleChoices does.
    choices.weight = style.bold == QLatin1String("true") ? LyricWeight::Bold : LyricWeight::Standard;
    choices.italic = style.italic == QLatin1String("true");
    choices.underline = style.underline == QLatin1String("true");
    choices.outline = style.outline != QLatin1String("false");
    bool ok = false;
    // A size that is not a number or lies outside 3..80 leaves sizeItem at -1. For example, "12"
    // gives item 9.
    const int size = style.size.toInt(&ok);
    if (ok && size >= kLyricSizeMin && size <= kLyricSizeMax) choices.sizeItem = size - kLyricSizeMin;
    // x and y read as 0 when they are not numbers.
    choices.x = style.x.toInt();
    choices.y = style.y.toInt();
    return choices;
}

QString LyricOutlineColor(const QString& textColor) {
    bool ok = false;
    // The text after the first two characters is read as hex. For example, "0xFF8000" gives rgb
    // 0xFF8000.
    const uint rgb = textColor.mid(2).toUInt(&ok, 16);
    // Text not of the form "0x" plus hex digits gets a black outline.
    if (!ok || !textColor.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) return QStringLiteral("0x000000");
    // Rec. 709 luma of the colour, 0 ... 255.
    const double luma = 0.2126 * ((rgb >> 16) & 0xFF) + 0.7152 * ((rgb >> 8) & 0xFF) + 0.0722 * (rgb & 0xFF);
    // Example: "0xFF0000" has luma 0.2126 × 255 ≈ 54.2, below 128, so it gets a white outline.
    // "0xFFFF00" gives about 236.6, so it gets black.
    return luma >= 128 ? QStringLiteral("0x000000") : QStringLiteral("0xFFFFFF");
}

QList<FlashVariable> ApplyLyricStyle(const LyricStyle& style) {
    QList<FlashVariable> variables;
    // One variable per table entry, in table order, each read through its entry's member pointer.
    for (const LyricStyleVariable& v : kLyricStyleVariables)
        variables.append({QString::fromLatin1(v.variable), style.*(v.field)});
    // Added last. It is computed from the colour and never stored in the style.
    variables.append({QStringLiteral("LRC_miaobianyanse"), LyricOutlineColor(style.color)});
    return variables;
}

}  // namespace album
