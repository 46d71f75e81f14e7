// The LRC parser: lines to timeline rows, the lookup by key, encodings and
// unreadable files.

#include "lyrics/lrcparser.h"
#include "pm/gbk.h"
#include "tempdirs.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Rows as "caption|line", one per entry, for readable failures.
std::vector<std::string> rowsOf(const QList<album::LyricLine>& timeline) {
    // Joining timeTag and text with '|' makes a failed EXPECT_EQ print readable rows such as
    // "00:12.34|Hello"; a header row prints as "ti|Song" because its key lands in timeTag.
    std::vector<std::string> rows;
    for (const album::LyricLine& row : timeline) rows.push_back((row.timeTag + u'|' + row.text).toStdString());
    return rows;
}

// One table row: a name streamed with any failure, the input lines, and the expected rows in the
// form rowsOf produces.
struct LinesCase {
    const char* name;
    QStringList lines;
    std::vector<std::string> rows;
};

// The cases together fix the output order: within a line, rows come out rightmost tag first; time
// rows keep file order across lines; header rows follow all time rows.
TEST(ParseLyricLines, Table) {
    const LinesCase cases[] = {
        {"one tag", {"[00:12.34]Hello"}, {"00:12.34|Hello"}},
        {"two tags in a row share the text, rightmost first",
         {"[00:12.34][01:02.00]Hi"},
         {"01:02.00|Hi", "00:12.34|Hi"}},
        {"three tags in a row", {"[00:01][00:02][00:03]X"}, {"00:03|X", "00:02|X", "00:01|X"}},
        {"tags between texts get the text up to the next tag", {"[00:01]A[00:05]B"}, {"00:05|B", "00:01|A"}},
        {"a run of tags then a text tag", {"[00:01][00:02]A[00:03]B"}, {"00:03|B", "00:02|A", "00:01|A"}},
        {"text before the first tag is dropped", {"intro[00:01]A"}, {"00:01|A"}},
        {"header line", {"[ti:Song]"}, {"ti|Song"}},
        {"header followed by a blank is moved to the headers", {"[ti:Song] "}, {"ti|Song"}},
        {"headers come after all time rows",
         {"[ar:Singer]", "[00:01]A", "[00:02]B"},
         {"00:01|A", "00:02|B", "ar|Singer"}},
        {"header rows: file headers first, then moved ones in the order ti ar al by",
         {"[by:Me]", "[al:Album]x", "[00:01]A", "[ti:T]y"},
         {"00:01|A", "by|Me", "ti|T", "al|Album"}},
        {"header keys are case-sensitive", {"[TI:Song]", "[Ti:x]text"}, {"Ti:x|text"}},
        {"a time tag with no text is ignored", {"[00:30.00]"}, {}},
        {"offset tag is ignored", {"[offset:500]"}, {}},
        {"plain text", {"just a line of text"}, {}},
        {"empty lines", {"", "", "[00:01]A", ""}, {"00:01|A"}},
        {"file order is kept across lines", {"[00:05]late", "[00:01]early"}, {"00:05|late", "00:01|early"}},
        {"Chinese text", {"[00:12.34]你好，世界"}, {"00:12.34|你好，世界"}},
        {"captions are kept as written", {"[0:12.34]a", "[01:23:45]b"}, {"0:12.34|a", "01:23:45|b"}},
        // A "[" without its "]" is text; the tags that do pair are kept.
        {"unclosed tag after a tag stays in the text", {"[00:01]A[00:05B"}, {"00:01|A[00:05B"}},
        {"unclosed tag before a tag yields the paired tag", {"[[00:01]B"}, {"00:01|B"}},
        {"unclosed tag alone", {"[00:01 text"}, {}},
        {"more [ than ] in a run", {"[[[00:01]B"}, {"00:01|B"}},
        {"a [ as the last character is never examined", {"[00:01]B["}, {"00:01|B["}},
    };
    // Each case is parsed on its own, so one failing case does not disturb the others, and its
    // name identifies it in the failure output.
    for (const LinesCase& c : cases) EXPECT_EQ(rowsOf(album::ParseLyricLines(c.lines)), c.rows) << c.name;
}

TEST(SplitLyricText, LineEnds) {
    // "\r\n", "\n" and a lone "\r" each end exactly one line, so the CR and LF of a Windows line
    // end do not produce an empty line between them.
    EXPECT_EQ(album::SplitLyricText("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    // A blank line between two CRLFs stays as an empty string, but the final line end adds no
    // empty last item: three items, not four.
    EXPECT_EQ(album::SplitLyricText("a\r\n\r\nb\r\n"), (QStringList{"a", "", "b"}));
    // Empty input gives an empty list rather than a list holding one empty line.
    EXPECT_TRUE(album::SplitLyricText("").isEmpty());
    // A header line with a Windows line end still ends in "]".
    EXPECT_EQ(rowsOf(album::ParseLyricBytes("[ti:Song]\r\n[00:01]A\r\n")),
              (std::vector<std::string>{"00:01|A", "ti|Song"}));
}

TEST(FindLyricLine, PrefixCaseInsensitiveFirstFromTheTop) {
    // Each line has a single tag, so the timeline is in file order, with the "ti" header row moved
    // to the end.
    const QList<album::LyricLine> timeline = album::ParseLyricLines(
        {"[00:12.34]Hello", "[00:12]Again", "[0:12.34]Never", "[01:23:45]Long", "[Ab:cd]Mixed", "[ti:Song]"});
    const auto find = [&](const char* key) -> std::string {
        const album::LyricLine* row = album::FindLyricLine(timeline, key);
        return row ? row->text.toStdString() : "(none)";
    };
    // "00:12" is a prefix of both "00:12.34" and "00:12"; "Hello" sits above "Again", so the
    // search, which runs from the top, returns it.
    EXPECT_EQ(find("00:12"), "Hello") << "prefix, and the topmost of two rows wins";
    EXPECT_EQ(find("01:23"), "Long");
    EXPECT_EQ(find("aB"), "Mixed") << "letter case does not matter";
    EXPECT_EQ(find("00:13"), "(none)");
    // Captions are compared as written and never normalised: "00:12.34" does not start with
    // "0:12.34", so only the third row matches.
    EXPECT_EQ(find("0:12.34"), "Never") << "a tag written 0:12.34 is only found by its own text";
    EXPECT_EQ(find("ti"), "Song");
}

// The same text must parse to the same timeline whatever its encoding: plain UTF-8, UTF-8 with a
// byte order mark, or GBK.
TEST(ReadLyricFile, SameChineseTextInUtf8Utf8BomAndGbkGivesTheSameTimeline) {
    const QString text = QStringLiteral(
        "[ti:月亮代表我的心]\r\n[ar:歌手]\r\n[00:01.00]你问我爱你有多深\r\n"
        "[00:05.50][00:20.00]我爱你有几分\r\n[00:09]月亮代表我的心\r\n");
    QTemporaryDir dir;
    const QString utf8 = dir.filePath("utf8.lrc"), bom = dir.filePath("bom.lrc"), gbk = dir.filePath("gbk.lrc");
    testing_support::writeFile(utf8, text.toUtf8());
    // EF BB BF is the UTF-8 byte order mark; it must not end up inside the first caption.
    testing_support::writeFile(bom, "\xEF\xBB\xBF" + text.toUtf8());
    const QByteArray gbkBytes = pm::toGbk(text);
    // Chinese text in GBK is not valid UTF-8, so this check guarantees the GBK file reaches the
    // reader's non-UTF-8 path.
    ASSERT_FALSE(pm::isValidUtf8(gbkBytes)) << "the fixture must really be GBK";
    testing_support::writeFile(gbk, gbkBytes);

    // The two-tag line gives 00:20.00 before 00:05.50 (rightmost first), and the headers ti and ar
    // follow the time rows in file order.
    const std::vector<std::string> expected = {"00:01.00|你问我爱你有多深", "00:20.00|我爱你有几分",
                                               "00:05.50|我爱你有几分",     "00:09|月亮代表我的心",
                                               "ti|月亮代表我的心",         "ar|歌手"};
    // The ASSERT stops at the first file that cannot be read, so a read failure does not also
    // report a row mismatch.
    for (const QString& path : {utf8, bom, gbk}) {
        const auto parsed = album::ReadLyricFile(path);
        ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
        EXPECT_EQ(rowsOf(*parsed), expected) << path.toStdString();
    }
}

// A path that does not exist and a directory path must both fail, and the message must contain the
// path exactly as given.
TEST(ReadLyricFile, UnreadableFileIsAnErrorNamingIt) {
    QTemporaryDir dir;
    // A non-ASCII name checks that the path is carried into the message without being altered.
    const QString missing = dir.filePath("没有这个文件.lrc");
    const QString folder = dir.filePath("folder.lrc");
    // The directory has a .lrc name and exists, but it cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {missing, folder}) {
        const auto parsed = album::ReadLyricFile(path);
        ASSERT_FALSE(parsed.ok()) << path.toStdString();
        EXPECT_TRUE(parsed.error().contains(path)) << parsed.error().toStdString();
    }
}

}  // namespace
