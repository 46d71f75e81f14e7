// The lyric style's value tables: each choice of the style dialog to the
// style field and Flash variable it sets, and back from a style to the
// choices shown.

#include "lyrics/lyricstyle.h"

#include <gtest/gtest.h>

namespace {

using album::FlashVariable;
using album::LyricStyle;

// Each colour choice must set the same value on the style and in the Flash variable, and map back
// to its own item.
TEST(LyricStyle, EachColourItemSetsItsValue) {
    const struct {
        int item;
        const char* text;
        const char* value;
    } colours[] = {
        {0, "黑色", "0x000000"}, {1, "白色", "0xFFFFFF"},   {2, "红色", "0xFF0000"}, {3, "绿色", "0x00FF00"},
        {4, "蓝色", "0x0000FF"}, {5, "洋红色", "0xFF00FF"}, {6, "黄色", "0xFFFF00"}, {7, "青色", "0x00FFFF"},
    };
    const QStringList items = album::LyricColorItems();
    ASSERT_EQ(items.size(), 8);
    for (const auto& c : colours) {
        EXPECT_EQ(items[c.item], QString::fromUtf8(c.text));
        LyricStyle style;
        // The result is empty for an item outside the table, so its presence is asserted before it
        // is dereferenced.
        const auto sent = album::ChooseLyricColor(style, c.item);
        ASSERT_TRUE(sent) << c.text;
        EXPECT_EQ(*sent, (FlashVariable{"LRC_geciyanse", c.value}));
        EXPECT_EQ(style.color, c.value);
        // ChoicesOfLyricStyle turns the stored value back into the item to show; here it must land
        // on the item just chosen.
        EXPECT_EQ(album::ChoicesOfLyricStyle(style).colorItem, c.item) << "shown back as the same item";
    }
    LyricStyle style;
    // -1 and 8 both fall outside items 0 to 7: no variable is returned and the style keeps its
    // default white.
    EXPECT_FALSE(album::ChooseLyricColor(style, -1));
    EXPECT_FALSE(album::ChooseLyricColor(style, 8));
    EXPECT_EQ(style.color, "0xFFFFFF") << "no item, no change";
}

// Item i is size i + 3, so the 78 items cover 3 to 80; the default 12 is item 9, and item 77 is
// 80.
TEST(LyricStyle, SizesAreItemIndexPlusThree) {
    const QStringList items = album::LyricSizeItems();
    ASSERT_EQ(items.size(), 78);
    EXPECT_EQ(items.first(), "3");
    EXPECT_EQ(items.last(), "80");

    LyricStyle style;
    EXPECT_EQ(album::ChoicesOfLyricStyle(style).sizeItem, 9) << "the default 12";
    EXPECT_EQ(*album::ChooseLyricSize(style, 0), (FlashVariable{"LRC_gecidaxiao", "3"}));
    EXPECT_EQ(*album::ChooseLyricSize(style, 77), (FlashVariable{"LRC_gecidaxiao", "80"}));
    EXPECT_EQ(style.size, "80");
    // Item 78 would be size 81, which is not offered: nothing is sent and the earlier 80 stays.
    EXPECT_FALSE(album::ChooseLyricSize(style, 78));
    EXPECT_EQ(style.size, "80");
    // 2 lies below the smallest offered size, so no item can show it.
    style.size = "2";
    EXPECT_EQ(album::ChoicesOfLyricStyle(style).sizeItem, -1) << "a size not offered shows no item";
}

TEST(LyricStyle, AlignmentWeightAndCheckBoxes) {
    LyricStyle style;
    // A default-constructed style: centred, standard weight, no italic or underline, white, at x 5
    // and y 250.
    const auto defaults = album::ChoicesOfLyricStyle(style);
    EXPECT_EQ(defaults.alignment, album::LyricAlignment::Center);
    EXPECT_EQ(defaults.weight, album::LyricWeight::Standard);
    EXPECT_FALSE(defaults.italic);
    EXPECT_FALSE(defaults.underline);
    EXPECT_EQ(defaults.colorItem, 1);
    EXPECT_EQ(defaults.x, 5);
    EXPECT_EQ(defaults.y, 250);

    const struct {
        album::LyricAlignment alignment;
        const char* value;
    } alignments[] = {{album::LyricAlignment::Left, "left"},
                      {album::LyricAlignment::Center, "center"},
                      {album::LyricAlignment::Right, "right"}};
    // Each alignment must round-trip: chosen, stored as its text, and shown back as the same radio
    // button.
    for (const auto& a : alignments) {
        EXPECT_EQ(album::ChooseLyricAlignment(style, a.alignment), (FlashVariable{"LRC_ju_zuozhongyou", a.value}));
        EXPECT_EQ(style.align, a.value);
        EXPECT_EQ(album::ChoicesOfLyricStyle(style).alignment, a.alignment);
    }

    EXPECT_EQ(album::ChooseLyricWeight(style, album::LyricWeight::Bold), (FlashVariable{"LRC_biaozhuen_cuti", "true"}));
    EXPECT_EQ(style.bold, "true");
    EXPECT_EQ(album::ChoicesOfLyricStyle(style).weight, album::LyricWeight::Bold);
    EXPECT_EQ(album::ChooseLyricWeight(style, album::LyricWeight::Standard),
              (FlashVariable{"LRC_biaozhuen_cuti", "false"}));
    EXPECT_EQ(style.bold, "false");

    EXPECT_EQ(album::ChooseLyricItalic(style, true), (FlashVariable{"LRC_xieti", "true"}));
    EXPECT_EQ(album::ChooseLyricUnderline(style, true), (FlashVariable{"LRC_xiahuaxian", "true"}));
    EXPECT_TRUE(album::ChoicesOfLyricStyle(style).italic);
    EXPECT_TRUE(album::ChoicesOfLyricStyle(style).underline);
    EXPECT_EQ(album::ChooseLyricItalic(style, false), (FlashVariable{"LRC_xieti", "false"}));
    EXPECT_EQ(style.italic, "false");

    // The alignment shown is empty for an unknown stored value, so no radio button is checked.
    style.align = "justify";
    EXPECT_FALSE(album::ChoicesOfLyricStyle(style).alignment) << "no radio button for a value not offered";
}

// The variables come out in a fixed order that does not depend on the order in which the choices
// were made.
TEST(ApplyLyricStyle, SendsTheStyleVariablesInOrder) {
    LyricStyle style;
    album::ChooseLyricAlignment(style, album::LyricAlignment::Right);
    album::ChooseLyricColor(style, 6);
    album::ChooseLyricWeight(style, album::LyricWeight::Bold);
    album::ChooseLyricUnderline(style, true);
    // Size item 21 is 21 + 3, sent as "24".
    album::ChooseLyricSize(style, 21);
    EXPECT_EQ(album::ApplyLyricStyle(style), (QList<FlashVariable>{{"LRC_ju_zuozhongyou", "right"},
                                                                   {"LRC_geciyanse", "0xFFFF00"},
                                                                   {"LRC_biaozhuen_cuti", "true"},
                                                                   {"LRC_xieti", "false"},
                                                                   {"LRC_xiahuaxian", "true"},
                                                                   {"LRC_gecidaxiao", "24"},
                                                                   {"LRC_x", "5"},
                                                                   {"LRC_y", "250"},
                                                                   {"LRC_miaobian", "true"},
                                                                   {"LRC_miaobianyanse", "0x000000"}}));
}

// The outline is on unless switched off, and its colour stands against the
// letters': black around light ones, white around dark ones.
TEST(ApplyLyricStyle, OutlineColourStandsAgainstTheLetters) {
    // The outline is switched off in this test, yet its colour is still sent, as the last
    // variable, for every letter colour.
    LyricStyle style;
    EXPECT_TRUE(album::ChoicesOfLyricStyle(style).outline);
    EXPECT_EQ(album::ChooseLyricOutline(style, false), (FlashVariable{"LRC_miaobian", "false"}));
    EXPECT_FALSE(album::ChoicesOfLyricStyle(style).outline);
    const std::pair<int, const char*> cases[] = {
        {0, "0xFFFFFF"},  // black letters
        {1, "0x000000"},  // white
        {4, "0xFFFFFF"},  // blue
        {6, "0x000000"},  // yellow
        {7, "0x000000"},  // cyan
    };
    for (const auto& [item, outline] : cases) {
        ASSERT_TRUE(album::ChooseLyricColor(style, item));
        // The outline colour is always the last variable, and it depends only on the letter colour
        // chosen.
        EXPECT_EQ(album::ApplyLyricStyle(style).last(), (FlashVariable{"LRC_miaobianyanse", outline})) << item;
    }
}

}  // namespace
