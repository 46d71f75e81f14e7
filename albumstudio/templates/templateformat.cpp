/*
 * Reads, checks and writes the settings trailers at the ends of template and outro template files.
 * The trailer names, signature, digit alphabet and outro marker are kept as scrambled GBK byte
 * tables, and accessor functions decode each one once into a cached QString. A read takes only the
 * file's tail through readTail, parses it as INI text and checks each number against the file
 * size. ReadEffectsMovie and ReadOutroMovie need the checked info from those reads before they
 * fetch movie bytes with readRange. The builders write the same sections and keys the parsers
 * read, then pad the GBK text to the exact trailer size.
 */
#include "templates/templateformat.h"

#include "pm/gbk.h"
#include "pm/inifile.h"
#include "pm/systemerror.h"

#include <QFile>

#include <limits>

namespace album::templateformat {

namespace {

// GBK bytes of each name, scrambled: byte i is XORed with (0xA5 + 7 * i) mod 256.
constexpr unsigned char kSignatureSection[] = {0x61, 0x0f, 0x03, 0x5f, 0x09, 0x07, 0x19, 0x72};
constexpr unsigned char kSignatureKey[] = {0x6d, 0x63, 0x65, 0x1e, 0x03, 0x23};
constexpr unsigned char kMovieSection[] = {0x13, 0x03, 0x08, 0x17, 0x0f, 0x73, 0x19, 0x15};
constexpr unsigned char kMovieOffsetKey[] = {0x63, 0x5c, 0x06, 0x59};
constexpr unsigned char kMovieLengthKey[] = {0x16, 0x08, 0x05, 0x72};
constexpr unsigned char kCountSection[] = {0x12, 0x7a, 0x64, 0x53, 0x0b, 0x35};
constexpr unsigned char kGroupSection[] = {0x12, 0x7a, 0x64, 0x53, 0x70, 0x25};
constexpr unsigned char kGroupFirstPrefix[] = {0x6f, 0x7b, 0x09, 0x7f};
constexpr unsigned char kGroupEndPrefix[] = {0x73, 0x79, 0x65, 0x1b};
constexpr unsigned char kGroupPhotoPrefix[] = {0x70, 0x69, 0x79, 0x47};
// Twenty bytes, which are the ten double-byte digit characters, scrambled by the same rule as the
// names.
constexpr unsigned char kDigitAlphabet[] = {0x64, 0x4f, 0x61, 0x06, 0x76, 0x69, 0x07, 0x28, 0x16, 0x25,
                                            0x25, 0x1b, 0x3b, 0xbd, 0xc1, 0xec, 0xa5, 0xda, 0x9d, 0xeb};
constexpr unsigned char kExpectedSignature[] = {0x10, 0x4b, 0x64, 0x69, 0x0e, 0x28, 0x7d, 0x37, 0x0a, 0x4c, 0x38,
                                                0x31, 0x3d, 0xa3, 0xb7, 0xeb, 0xb6, 0xb0, 0xf0, 0x9a, 0xfe, 0xc9,
                                                0xf3, 0x9e, 0x9d, 0xf3, 0x88, 0x89, 0xa0, 0x98, 0xa1, 0xbd, 0x3f,
                                                0x43, 0x5d, 0x30, 0x73, 0x13, 0x61, 0x72, 0x01, 0x3a};
// Scrambled by the same rule; ExpectedOutroMarker unscrambles it once and caches it.
constexpr unsigned char kExpectedOutroMarker[] = {0xd5, 0xdb, 0xde, 0xd8, 0xb9, 0xa1, 0xae, 0xb8, 0xba, 0x87,
                                                  0x8e, 0x88, 0x91, 0x75, 0x66, 0x60, 0x6c, 0x73, 0x4d, 0x4d};

// The key for byte i is 0xA5 + 7i masked to one byte, so byte 0 uses 0xA5, byte 1 uses 0xAC, and
// byte 20 wraps from 305 to 0x31. N comes from the array type, so every table decodes whole before
// the GBK-to-QString conversion.
template <std::size_t N>
QString unscramble(const unsigned char (&bytes)[N]) {
    QByteArray gbk(static_cast<qsizetype>(N), '\0');
    for (std::size_t i = 0; i < N; ++i)
        gbk[static_cast<qsizetype>(i)] = static_cast<char>(bytes[i] ^ ((0xA5 + 7 * i) & 0xFF));
    return pm::fromGbk(gbk);
}

// The largest value a trailer number may have: 18 decimal digits fit qint64.
constexpr int kMaxDigits = 18;

// Decodes a trailer number into an integer; an error naming the entry when
// nothing decodes or the number is too long.
pm::Result<qint64> decodeNumber(const QString& value, const QString& what) {
    // Characters outside the alphabet are dropped, so stray ASCII or blanks around the alphabet
    // characters do not stop a value from decoding.
    const QString digits = DecodeTemplateNumber(value);
    if (digits.isEmpty()) return pm::makeError(QStringLiteral("模板中的%1不是数字 (\"%2\")").arg(what, value));
    // Eighteen digits reach at most 999,999,999,999,999,999, which is below qint64's maximum of
    // about 9.22e18, so toLongLong below cannot overflow. A 19-digit value is refused here
    // instead.
    if (digits.size() > kMaxDigits) return pm::makeError(QStringLiteral("模板中的%1太大").arg(what));
    return digits.toLongLong();
}

// Pads INI text to exactly `size` bytes with a final comment line of blanks.
pm::Result<QByteArray> padTrailer(QByteArray ini, qint64 size, const char* what) {
    // The padding line: ";" + blanks + CRLF, at least 3 bytes.
    if (ini.size() + 3 > size)
        return pm::makeError(QStringLiteral("the %1 entries need %2 bytes, more than the %3 available")
                                 .arg(QLatin1String(what))
                                 .arg(ini.size())
                                 .arg(size));
    // Example: 1,900 bytes of INI with size 2,000 gains ';' to reach 1,901, then 97 blanks, then
    // CRLF, for exactly 2,000. At 1,998 bytes the check above refuses it.
    ini += ';';
    ini += QByteArray(size - ini.size() - 2, ' ');
    ini += "\r\n";
    return ini;
}

// Reports the real file size through fileSize even when the file is too short, so the caller's
// parser can name the failure.
pm::Result<QByteArray> readTail(const QString& path, qint64 bytes, qint64* fileSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pm::makeError(QStringLiteral("无法读取文件 %1: %2").arg(path, pm::fileErrorText(file)));
    *fileSize = file.size();
    // The empty array fails ParseTemplateTrailer's and ParseOutroTrailer's size checks, which
    // turns a short file into their "too short" error.
    if (*fileSize < bytes) return QByteArray();  // the parser reports the short file
    if (!file.seek(*fileSize - bytes))
        return pm::makeError(QStringLiteral("无法读取文件 %1: %2").arg(path, pm::fileErrorText(file)));
    QByteArray tail = file.read(bytes);
    if (tail.size() != bytes)
        return pm::makeError(QStringLiteral("无法读取文件 %1: %2").arg(path, pm::fileErrorText(file)));
    return tail;
}

pm::Result<QByteArray> readRange(const QString& path, qint64 offset, qint64 length) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pm::makeError(QStringLiteral("无法读取文件 %1: %2").arg(path, pm::fileErrorText(file)));
    // Uses length > size − offset rather than offset + length > size, so huge values cannot
    // overflow. Example: in a 10,000-byte file, offset 6,000 with length 4,001 is refused.
    if (offset < 0 || length < 0 || offset > file.size() || length > file.size() - offset)
        return pm::makeError(QStringLiteral("模板中的影片超出了文件 %1 的范围").arg(path));
    if (!file.seek(offset))
        return pm::makeError(QStringLiteral("无法读取文件 %1: %2").arg(path, pm::fileErrorText(file)));
    QByteArray bytes = file.read(length);
    // A short read is an error, so callers always get exactly length bytes.
    if (bytes.size() != length)
        return pm::makeError(QStringLiteral("无法读取文件 %1: %2").arg(path, pm::fileErrorText(file)));
    return bytes;
}

}  // namespace

// The function-local static is built on the first call and shared afterwards. The initializer
// order must match TrailerNames' field order, because each table fills the field in the same
// position.
const TrailerNames& Names() {
    static const TrailerNames names{unscramble(kSignatureSection), unscramble(kSignatureKey),
                                    unscramble(kMovieSection),     unscramble(kMovieOffsetKey),
                                    unscramble(kMovieLengthKey),   unscramble(kCountSection),
                                    unscramble(kGroupSection),     unscramble(kGroupFirstPrefix),
                                    unscramble(kGroupEndPrefix),   unscramble(kGroupPhotoPrefix)};
    return names;
}

const QString& ExpectedSignature() {
    static const QString signature = unscramble(kExpectedSignature);
    return signature;
}

const QString& DigitAlphabet() {
    static const QString alphabet = unscramble(kDigitAlphabet);
    return alphabet;
}

const QString& ExpectedOutroMarker() {
    static const QString marker = unscramble(kExpectedOutroMarker);
    return marker;
}

QString DecodeTemplateNumber(const QString& value) {
    // Every alphabet character is one UTF-16 unit (all lie in the BMP), so a
    // character-by-character walk compares whole characters.
    const QString& alphabet = DigitAlphabet();
    QString digits;
    for (const QChar c : value) {
        // The alphabet is in digit order, so the index is the digit's value. For example, the
        // alphabet's character at index 3 becomes '3'.
        const qsizetype digit = alphabet.indexOf(c);
        if (digit >= 0) digits += QChar(u'0' + static_cast<char16_t>(digit));
    }
    return digits;
}

QString EncodeTemplateNumber(qint64 number) {
    const QString& alphabet = DigitAlphabet();
    QString text;
    // Negative input is written as 0. Example: 305 gives "305", whose digits pick alphabet.at(3),
    // at(0) and at(5) in that order.
    for (const QChar digit : QString::number(number < 0 ? 0 : number)) text += alphabet.at(digit.unicode() - u'0');
    return text;
}

pm::Result<TemplateInfo> ParseTemplateTrailer(const QByteArray& trailer, qint64 fileSize) {
    // Both the logical size and the buffer must allow a full trailer, so readTail's empty result
    // for a short file is rejected here.
    if (fileSize < TrailerBytes || trailer.size() != TrailerBytes)
        return pm::makeError(QStringLiteral("文件比模板的 %1 字节设置块还短, 不是模板文件").arg(TrailerBytes));
    const pm::IniFile ini = pm::IniFile::fromBytes(trailer);
    const TrailerNames& names = Names();
    TemplateInfo info;
    info.fileSize = fileSize;
    // The signature uses readRawString while the numbers use readString. The comparison is exact,
    // so a single differing character rejects the file.
    info.signature = ini.readRawString(names.signatureSection, names.signatureKey);
    if (info.signature != ExpectedSignature())
        return pm::makeError(QStringLiteral("文件里没有本软件模板的标记, 不是本软件的模板"));

    auto offset = decodeNumber(ini.readString(names.movieSection, names.movieOffsetKey), QStringLiteral("影片位置"));
    if (!offset) return pm::makeError(offset.error());
    auto length = decodeNumber(ini.readString(names.movieSection, names.movieLengthKey), QStringLiteral("影片长度"));
    if (!length) return pm::makeError(length.error());
    // The group count's key is the section name itself, matching what BuildTemplateTrailer writes.
    auto count = decodeNumber(ini.readString(names.countSection, names.countSection), QStringLiteral("照片组数"));
    if (!count) return pm::makeError(count.error());
    // A decoded number carries no sign, so the only count refused here is 0.
    if (*count < 1) return pm::makeError(QStringLiteral("模板里没有照片组"));

    // Group keys are prefix plus a 1-based index. Each failing value returns at once, so a bad
    // group 2 stops parsing before group 3.
    for (qint64 i = 1; i <= *count; ++i) {
        const QString index = QString::number(i);
        GroupRow row;
        qint64 values[3] = {0, 0, 0};
        const QString prefixes[3] = {names.groupFirstPrefix, names.groupEndPrefix, names.groupPhotoPrefix};
        for (int f = 0; f < 3; ++f) {
            auto value = decodeNumber(ini.readString(names.groupSection, prefixes[f] + index),
                                      QStringLiteral("第 %1 组的第 %2 项").arg(i).arg(f + 1));
            if (!value) return pm::makeError(value.error());
            // GroupRow holds ints, so each value must fit int before the casts below.
            if (*value > std::numeric_limits<int>::max())
                return pm::makeError(QStringLiteral("模板第 %1 组中的数字太大").arg(i));
            values[f] = *value;
        }
        row.first = static_cast<int>(values[0]);
        row.endFrame = static_cast<int>(values[1]);
        row.photoCount = static_cast<int>(values[2]);
        info.groups.append(row);
    }

    info.movieOffset = *offset;
    info.movieLength = *length;
    // Example: for a 10,000-byte file, offset 6,000 with length 4,000 passes, while length 4,001
    // or length 0 is refused.
    if (info.movieLength < 1 || info.movieOffset > fileSize || info.movieLength > fileSize - info.movieOffset)
        return pm::makeError(QStringLiteral("模板中的影片 (第 %1 到 %2 字节) 超出了文件的 %3 字节")
                                 .arg(info.movieOffset)
                                 .arg(info.movieOffset + info.movieLength)
                                 .arg(fileSize));
    return info;
}

pm::Result<TemplateInfo> ReadTemplateFile(const QString& path) {
    qint64 size = 0;
    auto tail = readTail(path, TrailerBytes, &size);
    if (!tail) return pm::makeError(tail.error());
    return ParseTemplateTrailer(*tail, size);
}

pm::Result<QByteArray> ReadEffectsMovie(const QString& path, const TemplateInfo& info) {
    return readRange(path, info.movieOffset, info.movieLength);
}

pm::Result<QByteArray> BuildTemplateTrailer(qint64 movieOffset, qint64 movieLength, const QList<GroupRow>& groups) {
    const TrailerNames& names = Names();
    QString text;
    // Each section and entry line ends in CRLF, the same as padTrailer's closing line.
    const auto section = [&](const QString& name) { text += QLatin1Char('[') + name + QStringLiteral("]\r\n"); };
    const auto entry = [&](const QString& key, const QString& value) {
        text += key + QLatin1Char('=') + value + QStringLiteral("\r\n");
    };
    section(names.signatureSection);
    entry(names.signatureKey, ExpectedSignature());
    section(names.movieSection);
    entry(names.movieOffsetKey, EncodeTemplateNumber(movieOffset));
    entry(names.movieLengthKey, EncodeTemplateNumber(movieLength));
    section(names.countSection);
    // The count key repeats the section name, as ParseTemplateTrailer reads it.
    entry(names.countSection, EncodeTemplateNumber(groups.size()));
    section(names.groupSection);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // Indices start at 1 so the keys match the parser's loop from 1 to count.
        const QString index = QString::number(i + 1);
        entry(names.groupFirstPrefix + index, EncodeTemplateNumber(groups[i].first));
        entry(names.groupEndPrefix + index, EncodeTemplateNumber(groups[i].endFrame));
        entry(names.groupPhotoPrefix + index, EncodeTemplateNumber(groups[i].photoCount));
    }
    // The text is converted to GBK before padding, because the trailer size is counted in bytes
    // and each Chinese character takes two of them.
    return padTrailer(pm::toGbk(text), TrailerBytes, "template settings");
}

pm::Result<OutroInfo> ParseOutroTrailer(const QByteArray& trailer, qint64 fileSize) {
    // Both the logical size and the buffer must allow a full outro trailer.
    if (fileSize < OutroTrailerBytes || trailer.size() != OutroTrailerBytes)
        return pm::makeError(
            QStringLiteral("文件比片尾模板的 %1 字节设置块还短, 不是片尾模板文件").arg(OutroTrailerBytes));
    const pm::IniFile ini = pm::IniFile::fromBytes(trailer);
    OutroInfo info;
    info.fileSize = fileSize;
    info.marker = ini.readRawString(OutroMarkerSection, OutroMarkerKey);
    // A marker that is not ours is still a success, returning the marker and zero numbers. Callers
    // must check valid() before using the numbers.
    if (!info.valid()) return info;

    // Outro numbers are plain decimal, unlike the template trailer's alphabet digits. Each must
    // lie in the range 0 to limit, so frame values stay inside int.
    const auto number = [&](const QString& section, const QString& key, qint64 limit) -> pm::Result<qint64> {
        const QString text = ini.readString(section, key);
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        if (!ok || value < 0 || value > limit)
            return pm::makeError(QStringLiteral("片尾模板中的 \"%1\" 不是可用的数字 (\"%2\")").arg(key, text));
        return value;
    };
    auto start = number(OutroFramesSection, OutroStartFrameKey, std::numeric_limits<int>::max());
    if (!start) return pm::makeError(start.error());
    auto frames = number(OutroFramesSection, OutroFrameCountKey, std::numeric_limits<int>::max());
    if (!frames) return pm::makeError(frames.error());
    auto offset = number(OutroMovieSection, OutroMovieOffsetKey, std::numeric_limits<qint64>::max());
    if (!offset) return pm::makeError(offset.error());
    auto length = number(OutroMovieSection, OutroMovieLengthKey, std::numeric_limits<qint64>::max());
    if (!length) return pm::makeError(length.error());
    // The offset must fall inside the file. Example: in a 5,000-byte file, offset 5,000 is refused
    // and 4,999 passes.
    if (*offset >= fileSize)
        return pm::makeError(QStringLiteral("片尾影片的位置 %1 超出了文件的 %2 字节").arg(*offset).arg(fileSize));
    info.startFrame = static_cast<int>(*start);
    info.frameCount = static_cast<int>(*frames);
    info.movieOffset = *offset;
    info.movieLength = *length;
    return info;
}

pm::Result<OutroInfo> ReadOutroFile(const QString& path) {
    qint64 size = 0;
    auto tail = readTail(path, OutroTrailerBytes, &size);
    if (!tail) return pm::makeError(tail.error());
    return ParseOutroTrailer(*tail, size);
}

pm::Result<QByteArray> ReadOutroMovie(const QString& path, const OutroInfo& info) {
    // Reads from the offset to the file's end, trailer included, and does not use movieLength.
    return readRange(path, info.movieOffset, info.fileSize - info.movieOffset);
}

pm::Result<QByteArray> BuildOutroTrailer(int startFrame, int frameCount, qint64 movieOffset, qint64 movieLength) {
    QString text;
    text += QStringLiteral("[%1]\r\n%2=%3\r\n").arg(OutroMarkerSection, OutroMarkerKey, ExpectedOutroMarker());
    // Each arg fills the lowest remaining placeholder. arg(section, key) fills %1 and %2,
    // startFrame fills %3, the key fills %4 and frameCount fills %5.
    text += QStringLiteral("[%1]\r\n%2=%3\r\n%4=%5\r\n")
                .arg(OutroFramesSection, OutroStartFrameKey)
                .arg(startFrame)
                .arg(OutroFrameCountKey)
                .arg(frameCount);
    text += QStringLiteral("[%1]\r\n%2=%3\r\n%4=%5\r\n")
                .arg(OutroMovieSection, OutroMovieOffsetKey)
                .arg(movieOffset)
                .arg(OutroMovieLengthKey)
                .arg(movieLength);
    // Padded to OutroTrailerBytes, so the outro parser finds the trailer in the last 1,000 bytes.
    return padTrailer(pm::toGbk(text), OutroTrailerBytes, "outro settings");
}

}  // namespace album::templateformat
