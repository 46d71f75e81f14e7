/*
 * Covers text handling: GBK encoding and decoding, choosing between UTF-8 and GBK by content, the
 * GBK INI reader and writer, and stripping file extensions. INI lookups are checked both from
 * bytes and from a file. The file is written through writeIniSection, so its raw bytes can be
 * checked to be GBK.
 */
#include "pm/gbk.h"
#include "pm/inifile.h"
#include "shell/filenames.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(Gbk, RoundTripsChineseText) {
    const QString text = QStringLiteral("试用模板 abc 歌词");
    const QByteArray gbk = pm::toGbk(text);
    // Six Chinese characters give 12 bytes; the letters abc and two spaces add one byte each.
    EXPECT_EQ(gbk.size(), 6 * 2 + 5);                // two bytes per Chinese character
    EXPECT_EQ(gbk.left(2), QByteArray("\xCA\xD4"));  // 试
    EXPECT_EQ(pm::fromGbk(gbk), text);
}

TEST(Gbk, BadBytesBecomeReplacementCharacters) {
    const QString decoded =
        pm::fromGbk(QByteArray("ab\xFF\xFF"
                               "cd"));
    EXPECT_TRUE(decoded.startsWith("ab"));
    EXPECT_TRUE(decoded.endsWith("cd"));
    EXPECT_TRUE(decoded.contains(QChar(0xFFFD)));
    // The emoji has no GBK form and becomes a single '?', even though it takes two UTF-16 units.
    EXPECT_EQ(pm::toGbk(QStringLiteral("a😀b")), QByteArray("a?b"));
}

TEST(Gbk, DecodeUtf8OrGbkChoosesByContent) {
    const QString text = QStringLiteral("[00:01.00]我的歌");
    EXPECT_EQ(pm::decodeUtf8OrGbk(text.toUtf8()), text);
    // A UTF-8 byte-order mark is stripped rather than kept as a character.
    EXPECT_EQ(pm::decodeUtf8OrGbk("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(pm::decodeUtf8OrGbk(pm::toGbk(text)), text);
}

TEST(IniFile, ReadsGbkSectionsAndKeys) {
    // The first value has a trailing space that must be trimmed, LJ repeats lj and must lose, and
    // "broken line" has no '=' so it is no key.
    const QByteArray bytes = pm::toGbk(QStringLiteral(
        "; comment\r\n[azlj]\r\nlj = /home/用户/Pelmaro \r\nLJ=second\r\n\r\n[模板]\r\n名称=春天\r\nbroken line\r\n"));
    const pm::IniFile ini = pm::IniFile::fromBytes(bytes);
    EXPECT_EQ(ini.readString("azlj", "lj"), QStringLiteral("/home/用户/Pelmaro"));
    EXPECT_EQ(ini.readString("AZLJ", "Lj"), QStringLiteral("/home/用户/Pelmaro")) << "names ignore case; first wins";
    EXPECT_EQ(ini.readString(QStringLiteral("模板"), QStringLiteral("名称")), QStringLiteral("春天"));
    EXPECT_EQ(ini.readString("azlj", "missing", "fallback"), "fallback");
    // An unknown section gives the empty default.
    EXPECT_EQ(ini.readString("nosection", "lj"), "");
    EXPECT_TRUE(ini.hasSection(QStringLiteral("模板")));
    EXPECT_FALSE(ini.hasKey("azlj", "broken line"));
}

TEST(IniFile, FileErrorsAndWriting) {
    QTemporaryDir dir;
    EXPECT_FALSE(pm::IniFile::fromFile(dir.filePath("missing.ini")).ok());
    const QString path = dir.filePath("azlj.ini");
    testing_support::writeFile(path, pm::writeIniSection("azlj", {{"lj", QStringLiteral("/opt/照片")}}));
    auto ini = pm::IniFile::fromFile(path);
    ASSERT_TRUE(ini.ok());
    EXPECT_EQ(ini->readString("azlj", "lj"), QStringLiteral("/opt/照片"));
    EXPECT_TRUE(testing_support::readFile(path).contains(pm::toGbk(QStringLiteral("照片"))));
}

TEST(NameWithoutExtension, DropsTheExtensionWhateverItsLength) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"photo.jpg", "photo"},
        {QStringLiteral("春天.jpg"), QStringLiteral("春天")},
        {QStringLiteral("我的歌曲.mp3"), QStringLiteral("我的歌曲")},
        {QStringLiteral("风景.jpeg"), QStringLiteral("风景")},
        {"fossa.heic", "fossa"},
        {"otter.webp", "otter"},
        {"scan.2024.tiff", "scan.2024"},
        {QStringLiteral("照片照片"), QStringLiteral("照片照片")},
        {"a.b", "a"},
        {".hidden", ".hidden"},
        {QStringLiteral("a😀.jpg"), QStringLiteral("a😀")},
        {QStringLiteral("x😀jpg"), QStringLiteral("x😀jpg")},
    };
    // Only the part after the last dot goes. A name that starts with its only dot, or has no dot
    // at all, comes back unchanged.
    for (const auto& c : cases) EXPECT_EQ(album::NameWithoutExtension(c.in), c.out) << c.in.toStdString();
}

}  // namespace
