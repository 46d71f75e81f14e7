// Template trailer, digit alphabet, outro trailer and photo dealing.

#include "pm/gbk.h"
#include "shell/workfiles.h"
#include "tempdirs.h"
#include "templates/dealphotos.h"
#include "templates/templateformat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tf = album::templateformat;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Tests the template format module: its fixed signature, digit alphabet and section names,
// conversion between integers and alphabet-digit strings, the fixed-size template trailer and the
// outro trailer, and photo dealing. Trailers are built as GBK text and padded with spaces to
// tf::TrailerBytes by trailerFrom. TrailerText keeps one field per trailer line, with valid
// defaults (offset 2000, length 500, one group), so each error case changes a single field before
// bytes() assembles the text. The file tests place a built trailer after video and movie bytes and
// read both the trailer and the embedded movie back. digitChar returns the alphabet character for
// one digit.
QString digitChar(int d) { return tf::DigitAlphabet().at(d); }

// A trailer built by hand from named entries, padded to 2,000 bytes.
QByteArray trailerFrom(const QString& text) {
    // The text is converted to GBK first, so the padding is counted in bytes, not in characters.
    QByteArray bytes = pm::toGbk(text);
    bytes += QByteArray(tf::TrailerBytes - bytes.size(), ' ');
    return bytes;
}

// A well-formed trailer text with one line replaced (or none).
struct TrailerText {
    QString signature = tf::ExpectedSignature();
    QString offset = tf::EncodeTemplateNumber(2000);
    QString length = tf::EncodeTemplateNumber(500);
    QString count = tf::EncodeTemplateNumber(1);
    // Left null by default; bytes() checks isNull, not isEmpty, to decide whether to insert the
    // single default group.
    QString groups;  // extra group lines; defaults to group 1 = (1, 50, 5)

    QByteArray bytes() const {
        const tf::TrailerNames& n = tf::Names();
        QString g = groups;
        if (g.isNull())
            g = n.groupFirstPrefix + "1=" + tf::EncodeTemplateNumber(1) + "\r\n" + n.groupEndPrefix +
                "1=" + tf::EncodeTemplateNumber(50) + "\r\n" + n.groupPhotoPrefix + "1=" + tf::EncodeTemplateNumber(5) +
                "\r\n";
        // Every section and key name comes from tf::Names(), so the test never spells them; lines
        // end in CRLF, and the count section uses its own name as its key.
        return trailerFrom("[" + n.signatureSection + "]\r\n" + n.signatureKey + "=" + signature + "\r\n[" +
                           n.movieSection + "]\r\n" + n.movieOffsetKey + "=" + offset + "\r\n" + n.movieLengthKey +
                           "=" + length + "\r\n[" + n.countSection + "]\r\n" + n.countSection + "=" + count + "\r\n[" +
                           n.groupSection + "]\r\n" + g);
    }
};

}  // namespace

TEST(TemplateFormat, FixedValuesHaveTheirShape) {
    // The signature must be 42 bytes once encoded in GBK.
    EXPECT_EQ(pm::toGbk(tf::ExpectedSignature()).size(), 42);
    EXPECT_EQ(tf::DigitAlphabet().size(), 10);
    for (int d = 0; d < 10; ++d) {
        EXPECT_EQ(pm::toGbk(digitChar(d)).size(), 2) << "digit " << d << " is one double-byte GBK character";
        // Each digit character occurs exactly once in the alphabet, so decoding cannot be
        // ambiguous.
        EXPECT_EQ(tf::DigitAlphabet().count(digitChar(d)), 1) << "digits are distinct";
    }
    const tf::TrailerNames& n = tf::Names();
    for (const QString& name :
         {n.signatureSection, n.signatureKey, n.movieSection, n.movieOffsetKey, n.movieLengthKey, n.countSection,
          n.groupSection, n.groupFirstPrefix, n.groupEndPrefix, n.groupPhotoPrefix}) {
        EXPECT_FALSE(name.isEmpty());
        // The first GBK byte of each name has its high bit set, so no name begins with an ASCII
        // character.
        EXPECT_GT(pm::toGbk(name).at(0) & 0x80, 0) << "names are non-ASCII: " << name.toStdString();
    }
    const QString marker = tf::ExpectedOutroMarker();
    EXPECT_EQ(marker.size(), 20);
    // The outro marker is 20 lowercase ASCII letters.
    for (QChar c : marker) EXPECT_TRUE(c >= u'a' && c <= u'z');
}

TEST(TemplateFormat, DecodeTemplateNumber) {
    const QString one = digitChar(1), two = digitChar(2), zero = digitChar(0), nine = digitChar(9);
    const struct {
        const char* name;
        QString value;
        QString expected;
    } cases[] = {
        {"empty", "", ""},
        {"ascii digits decode to nothing", "123", ""},
        {"alphabet digits in order", one + two + zero, "120"},
        {"leading zero kept", zero + nine, "09"},
        {"other characters skipped", "x" + one + " 3" + QStringLiteral("中") + nine, "19"},
        {"every digit", tf::EncodeTemplateNumber(9876543210LL), "9876543210"},
    };
    // Decoding keeps only alphabet characters, in order, and drops everything else; ASCII digits
    // are dropped as well, and a leading zero survives because the result is a string.
    for (const auto& c : cases) EXPECT_EQ(tf::DecodeTemplateNumber(c.value), c.expected) << c.name;
}

TEST(TemplateFormat, TrailerReading) {
    const tf::TrailerNames& n = tf::Names();
    const auto groupLines = [&](int i, int first, int end, int photos) {
        const QString s = QString::number(i);
        return n.groupFirstPrefix + s + "=" + tf::EncodeTemplateNumber(first) + "\r\n" + n.groupEndPrefix + s + "=" +
               tf::EncodeTemplateNumber(end) + "\r\n" + n.groupPhotoPrefix + s + "=" +
               tf::EncodeTemplateNumber(photos) + "\r\n";
    };
    const qint64 size = 5000;

    // Valid: three groups in order, and a tenth group keyed with "10".
    {
        TrailerText t;
        t.count = tf::EncodeTemplateNumber(3);
        // Groups are given in the order 2, 1, 3, yet groups[0] is group 1 (first 3, end 60), so
        // the parser places each group by its key number, not by line order.
        t.groups = groupLines(2, 7, 120, 4) + groupLines(1, 3, 60, 5) + groupLines(3, 9, 200, 6);
        auto info = tf::ParseTemplateTrailer(t.bytes(), size);
        ASSERT_TRUE(info) << info.error().toStdString();
        EXPECT_EQ(info->movieOffset, 2000);
        EXPECT_EQ(info->movieLength, 500);
        ASSERT_EQ(info->groups.size(), 3);
        EXPECT_EQ(info->groups[0].first, 3);
        EXPECT_EQ(info->groups[0].endFrame, 60);
        EXPECT_EQ(info->groups[0].photoCount, 5);
        EXPECT_EQ(info->groups[1].endFrame, 120);
        EXPECT_EQ(info->groups[2].photoCount, 6);
    }
    {
        TrailerText t;
        t.count = tf::EncodeTemplateNumber(10);
        t.groups.clear();
        // Ten groups with keys "1" to "10"; the tenth is given 9 photos so that groups[9] can be
        // told apart from the others.
        for (int i = 1; i <= 10; ++i) t.groups += groupLines(i, i, 10 * i, i == 10 ? 9 : 1);
        auto info = tf::ParseTemplateTrailer(t.bytes(), size);
        ASSERT_TRUE(info) << info.error().toStdString();
        ASSERT_EQ(info->groups.size(), 10);
        EXPECT_EQ(info->groups[9].endFrame, 100);
        EXPECT_EQ(info->groups[9].photoCount, 9);
    }

    // Errors, each a whole-template refusal.
    QString oneByteOff = tf::ExpectedSignature();
    // The 21st character is shifted by one code point; the signature must match exactly.
    oneByteOff[20] = QChar(oneByteOff[20].unicode() + 1);
    struct Case {
        const char* name;
        TrailerText text;
        // With the defaults the movie spans 2000 to 2500, so 5000 is large enough for every case
        // that does not set its own size.
        qint64 fileSize = 5000;
    };
    std::vector<Case> cases;
    cases.push_back({"signature one character off", {}});
    cases.back().text.signature = oneByteOff;
    cases.push_back({"signature with trailing blanks", {}});
    cases.back().text.signature = tf::ExpectedSignature() + "  ";
    cases.push_back({"signature missing", {}});
    cases.back().text.signature = "";
    cases.push_back({"offset in ascii digits", {}});
    cases.back().text.offset = "100";
    cases.push_back({"length does not decode", {}});
    cases.back().text.length = "abc";
    cases.push_back({"no groups", {}});
    cases.back().text.count = tf::EncodeTemplateNumber(0);
    cases.push_back({"group count larger than the groups given", {}});
    cases.back().text.count = tf::EncodeTemplateNumber(2);
    // 2499 is one byte short of the movie end at 2000 + 500.
    cases.push_back({"movie beyond the end of the file", {}, 2499});
    cases.push_back({"empty movie", {}});
    cases.back().text.length = tf::EncodeTemplateNumber(0);
    cases.push_back({"number too large", {}});
    // Eighteen nines followed by a ninth digit gives 19 nines, which exceeds the largest qint64,
    // about 9.22 × 10^18.
    cases.back().text.offset = tf::EncodeTemplateNumber(999999999999999999LL) + tf::EncodeTemplateNumber(9);
    // 1999 is one byte less than the 2000-byte trailer itself.
    cases.push_back({"file shorter than the trailer", {}, 1999});
    for (const Case& c : cases) {
        auto info = tf::ParseTemplateTrailer(c.text.bytes(), c.fileSize);
        EXPECT_FALSE(info) << c.name;
        // A refusal must always carry a message.
        EXPECT_FALSE(info.error().isEmpty()) << c.name;
    }
    // The movie may end exactly at the end of the file.
    EXPECT_TRUE(tf::ParseTemplateTrailer(TrailerText{}.bytes(), 2500));
}

// A trailer written by hand (fixtures/golden-template-trailer.ini, GBK): its
// section and key names, digit characters and signature are spelled out in the
// file, so a changed byte in the module's scrambled tables fails here even
// though the module would still read what it writes.
TEST(TemplateFormat, GoldenTrailer) {
    const QByteArray golden =
        readFile(QStringLiteral(ALBUM_SOURCE_DIR) + "/tests/moviemaker/fixtures/golden-template-trailer.ini");
    ASSERT_EQ(golden.size(), tf::TrailerBytes);
    // 20000 exceeds the movie end of 4096 + 12345 = 16441.
    auto info = tf::ParseTemplateTrailer(golden, 20000);
    ASSERT_TRUE(info) << info.error().toStdString();
    EXPECT_EQ(info->signature, tf::ExpectedSignature());
    EXPECT_EQ(info->movieOffset, 4096);
    EXPECT_EQ(info->movieLength, 12345);
    QList<album::GroupRow> groups;
    // Group i runs from i to 60·i with i % 5 + 1 photos, so group 10 is (10, 600, 1).
    for (int i = 1; i <= 10; ++i) groups.append({i, 60 * i, i % 5 + 1});
    ASSERT_EQ(info->groups.size(), groups.size());
    for (int i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(info->groups[i].first, groups[i].first) << "group " << i + 1;
        EXPECT_EQ(info->groups[i].endFrame, groups[i].endFrame) << "group " << i + 1;
        EXPECT_EQ(info->groups[i].photoCount, groups[i].photoCount) << "group " << i + 1;
    }
    // The writer produces the same bytes, padding included.
    auto built = tf::BuildTemplateTrailer(4096, 12345, groups);
    ASSERT_TRUE(built) << built.error().toStdString();
    // Byte equality also covers the space padding up to TrailerBytes.
    EXPECT_EQ(*built, golden);
    // The digit characters, as written in the file.
    EXPECT_EQ(tf::DecodeTemplateNumber(QStringLiteral("肆零玖陆")), "4096");
    EXPECT_EQ(tf::EncodeTemplateNumber(12345), QStringLiteral("壹贰叁肆伍"));
}

TEST(TemplateFormat, BuiltTrailerReadsBackFromAFile) {
    QTemporaryDir dir;
    QList<album::GroupRow> groups{{1, 75, 5}, {2, 160, 3}, {3, 240, 4}};
    // The movie is 3 + 997 = 1000 bytes and starts right after the 3000 bytes of video, so its
    // offset equals video.size().
    const QByteArray movie = QByteArray("FWS") + QByteArray(997, 'm');
    QByteArray video(3000, 'v');
    const qint64 offset = video.size();
    auto trailer = tf::BuildTemplateTrailer(offset, movie.size(), groups);
    ASSERT_TRUE(trailer) << trailer.error().toStdString();
    ASSERT_EQ(trailer->size(), tf::TrailerBytes);
    const QString path = dir.filePath("t.avi");
    writeFile(path, video + movie + *trailer);

    auto info = tf::ReadTemplateFile(path);
    ASSERT_TRUE(info) << info.error().toStdString();
    EXPECT_EQ(info->signature, tf::ExpectedSignature());
    ASSERT_EQ(info->groups.size(), 3);
    EXPECT_EQ(info->groups[1].endFrame, 160);
    EXPECT_EQ(info->groups[2].photoCount, 4);
    // The embedded movie is cut out of the file using the offset and length from the trailer.
    auto bytes = tf::ReadEffectsMovie(path, *info);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, movie);

    writeFile(dir.filePath("short.avi"), QByteArray(1500, 'x'));
    // 1500 bytes cannot hold a 2000-byte trailer, and a missing file is also a refusal rather than
    // a crash.
    EXPECT_FALSE(tf::ReadTemplateFile(dir.filePath("short.avi")));
    EXPECT_FALSE(tf::ReadTemplateFile(dir.filePath("missing.avi")));

    // Entries that cannot fit in 2,000 bytes are refused rather than cut.
    EXPECT_FALSE(tf::BuildTemplateTrailer(0, 1, QList<album::GroupRow>(200, {1, 1, 1})));
}

TEST(TemplateFormat, OutroTrailer) {
    QTemporaryDir dir;
    const QByteArray movie = QByteArray("FWS") + QByteArray(500, 'o');
    const QByteArray video(2000, 'v');
    // The arguments are start frame 2, frame count 80, the movie offset (right after the 2000
    // bytes of video) and the movie length.
    auto trailer = tf::BuildOutroTrailer(2, 80, video.size(), movie.size());
    ASSERT_TRUE(trailer);
    ASSERT_EQ(trailer->size(), tf::OutroTrailerBytes);
    const QString path = dir.filePath("o.mpg");
    writeFile(path, video + movie + *trailer);
    auto info = tf::ReadOutroFile(path);
    ASSERT_TRUE(info) << info.error().toStdString();
    EXPECT_TRUE(info->valid());
    EXPECT_EQ(info->startFrame, 2);
    EXPECT_EQ(info->frameCount, 80);
    auto bytes = tf::ReadOutroMovie(path, *info);
    ASSERT_TRUE(bytes);
    // The outro reader takes everything from the offset to the end of the file, so the trailer
    // bytes come back as part of the movie.
    EXPECT_EQ(*bytes, movie + *trailer) << "the outro movie runs to the end of the file";

    // A foreign marker is reported as read, not as an error.
    QByteArray foreign = pm::toGbk("[pwyzxx]\r\nxx=somebodyelsesmarker\r\n[pw_w_z]\r\nq_s=zz\r\n");
    foreign += QByteArray(tf::OutroTrailerBytes - foreign.size(), ' ');
    // A well-formed trailer with a different marker parses, but valid() is false and the marker is
    // kept for the caller to report.
    auto other = tf::ParseOutroTrailer(foreign, 5000);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->valid());
    EXPECT_EQ(other->marker, "somebodyelsesmarker");

    QByteArray bad = pm::toGbk("[pwyzxx]\r\nxx=" + tf::ExpectedOutroMarker() +
                               "\r\n[pw_t_p]\r\nt_p=1\r\nz_s=x9\r\n[pw_w_z]\r\nq_s=0\r\nj_s=0\r\n");
    bad += QByteArray(tf::OutroTrailerBytes - bad.size(), ' ');
    // z_s holds "x9", which is not decimal, so the whole trailer is refused.
    EXPECT_FALSE(tf::ParseOutroTrailer(bad, 5000)) << "a number that is not decimal";
    // 999 bytes are fewer than the outro trailer needs.
    EXPECT_FALSE(tf::ParseOutroTrailer(trailer->left(999), 999)) << "shorter than the trailer";
}

TEST(DealPhotos, DealsInTurnAndWraps) {
    QTemporaryDir dir;
    const QString work = dir.path() + "/";
    QDir().mkpath(work + "zpyjj");
    QDir().mkpath(work + "zhzp");
    for (int n = 1; n <= 3; ++n) writeFile(work + album::workfiles::photoFile(n), QByteArray("photo") + char('0' + n));
    // Each picture file holds a copy of a photo's bytes; mid(5) drops the "photo" prefix and
    // leaves the digit, so the string lists which photo went to each picture.
    const auto pictures = [&](int count) {
        QString s;
        for (int k = 1; k <= count; ++k)
            s += QString::fromLatin1(readFile(work + album::workfiles::pictureFile(k)).mid(5));
        return s;
    };

    album::AlbumState state;
    state.workDir = work;
    state.groups = {{1, 50, 5}};
    state.photoCursor = 0;
    album::DealPhotos(state);
    // Three photos dealt to five pictures starting after cursor 0 gives 1,2,3,1,2; the cursor
    // keeps the number of the last photo dealt, 2.
    EXPECT_EQ(pictures(5), "12312");
    EXPECT_EQ(state.photoCursor, 2);
    album::DealPhotos(state);
    // The next deal starts after 2: 3,1,2,3,1.
    EXPECT_EQ(pictures(5), "31231");

    // A deal of the count a movie asks for uses the same cursor rule.
    int cursor = 0;
    album::DealPhotos(work, 2, cursor);
    EXPECT_EQ(pictures(2), "12");

    // No photos: the cursor wraps to 1 and the picture files stay as they were.
    for (int n = 1; n <= 3; ++n) QFile::remove(work + album::workfiles::photoFile(n));
    cursor = 7;
    album::DealPhotos(work, 3, cursor);
    // With no photos, a cursor of 7 wraps to 1 and no picture is written; pictures 1 and 2 still
    // hold "12" from the last deal and picture 3 holds the "2" from "31231".
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(pictures(3), "122");

    // No template loaded: nothing happens.
    album::AlbumState empty;
    empty.workDir = work;
    album::DealPhotos(empty);
    // With no groups in the state, DealPhotos leaves the cursor at 0.
    EXPECT_EQ(empty.photoCursor, 0);
}
