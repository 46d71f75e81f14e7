#pragma once
// The lyric style's value tables: what each choice of the style dialog stores
// in the album's lyric style (album::LyricStyle, eight texts) and which Flash
// variable carries it, and back from a style to the choices to show. The
// movies read the texts unchanged.

#include "shell/albumstate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace album {

// One Flash variable and the text to set in it.
struct FlashVariable {
    QString name;
    QString value;

    bool operator==(const FlashVariable&) const = default;
};

// The sizes offered, in points: item i of the size box is size i + 3.
inline constexpr int kLyricSizeMin = 3;
inline constexpr int kLyricSizeMax = 80;

// The colour box's items, in order: "黑色" ... "青色".
QStringList LyricColorItems();
// The size box's items: "3", "4", ..., "80".
QStringList LyricSizeItems();

enum class LyricAlignment { Left, Center, Right };  // "歌词居左", "歌词居中", "歌词居右"
enum class LyricWeight { Standard, Bold };          // "标准", "粗体"

// Each choice stores its value in `style` and returns the variable to set on
// the lyric preview (the same text). A colour or size item that does not
// exist changes nothing and returns none.
FlashVariable ChooseLyricAlignment(LyricStyle& style, LyricAlignment alignment);
FlashVariable ChooseLyricWeight(LyricStyle& style, LyricWeight weight);
FlashVariable ChooseLyricItalic(LyricStyle& style, bool checked);
FlashVariable ChooseLyricUnderline(LyricStyle& style, bool checked);
FlashVariable ChooseLyricOutline(LyricStyle& style, bool checked);
std::optional<FlashVariable> ChooseLyricColor(LyricStyle& style, int item);
std::optional<FlashVariable> ChooseLyricSize(LyricStyle& style, int item);

// The style dialog's controls for a style. An alignment, colour or size that
// is none of the offered values shows no choice (none or -1).
struct LyricStyleChoices {
    std::optional<LyricAlignment> alignment;
    int colorItem = -1;
    LyricWeight weight = LyricWeight::Standard;
    bool italic = false;
    bool underline = false;
    bool outline = true;
    int sizeItem = -1;
    int x = 0;  // position, shown only
    int y = 0;
};
LyricStyleChoices ChoicesOfLyricStyle(const LyricStyle& style);

// The outline's colour for a text colour "0xRRGGBB": black around light
// letters, white around dark ones (by the colour's luminance).
QString LyricOutlineColor(const QString& textColor);

// The style variables with the style's values, in the order the movies are
// given them: "LRC_ju_zuozhongyou", "LRC_geciyanse", "LRC_biaozhuen_cuti",
// "LRC_xieti", "LRC_xiahuaxian", "LRC_gecidaxiao", "LRC_x", "LRC_y",
// "LRC_miaobian" (the outline, "true" or "false"), then "LRC_miaobianyanse",
// the outline's colour (LyricOutlineColor).
QList<FlashVariable> ApplyLyricStyle(const LyricStyle& style);

}  // namespace album
