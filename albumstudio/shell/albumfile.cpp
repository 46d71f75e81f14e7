/*
 * Turns an album into a versioned JSON file and back, and rebuilds a working album from such a
 * file. DocumentOfAlbum takes a snapshot of AlbumState as an AlbumDocument. WriteAlbumDocument
 * writes that snapshot, and each file in it is stored as both a relative and an absolute path.
 * ReadAlbumDocument checks every field through a Reader that keeps the first bad field and names
 * it. LoadAlbumFile and SaveAlbumFile add the disk reads and writes around these. RebuildAlbum
 * clears the work folder, restarts the state and imports photos, template, songs, intro and outro
 * in that order. Files it cannot use go into a RebuildReport instead of stopping the rebuild. The
 * recovery functions keep one such file, with the album's own path, in the user's state folder.
 */
#include "shell/albumfile.h"

#include "introoutro/introoutro.h"
#include "lyrics/lrcparser.h"
#include "lyrics/lyricstyle.h"
#include "lyrics/lyrictimeline.h"
#include "music/musiclist.h"
#include "music/synclength.h"
#include "photos/importphotos.h"
#include "photos/photoimport.h"
#include "shell/startup.h"
#include "shell/workfolder.h"
#include "templates/templateimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <iterator>

namespace album {

// Lyric styles are compared only over the fields listed in kLyricStyleVariables, through their
// pointers to members, so a LyricStyle field missing from that table never makes two documents
// differ.
bool AlbumDocument::operator==(const AlbumDocument& other) const {
    const auto sameStyle = [](const LyricStyle& a, const LyricStyle& b) {
        for (const LyricStyleVariable& v : kLyricStyleVariables)
            if (a.*(v.field) != b.*(v.field)) return false;
        return true;
    };
    return templateFile == other.templateFile && photos == other.photos && songs == other.songs &&
           sameStyle(lyricStyle, other.lyricStyle) && syncMode == other.syncMode && pace == other.pace &&
           intro == other.intro && outro == other.outro && outroText1 == other.outroText1 &&
           outroText2 == other.outroText2 && title == other.title && subtitle == other.subtitle &&
           tvStandard == other.tvStandard && pictureClarity == other.pictureClarity && discAspect == other.discAspect &&
           outputFormat == other.outputFormat && albumFile == other.albumFile;
}

namespace {

// The sync modes, clarities and formats as the file names them.
struct Name {
    // The spelling used in the file for an in-memory value. In each table the first entry is the
    // default in both directions.
    const char* inFile;
    QString value;
};
const Name kSyncNames[] = {{"template", SyncTemplateLength}, {"photos", SyncPhotoLength}, {"music", SyncMusicLength}};
const Name kClarityNames[] = {{"standard", ClarityStandard},
                              {"high", ClarityHigh},
                              {"highest", ClarityHighest},
                              {"hd720", ClarityHd720},
                              {"hd1080", ClarityHd1080}};
const Name kAspectNames[] = {{"4:3", AspectStandard}, {"16:9", AspectWide}};
// The output formats accepted. The reader compares them after upper-casing the file's text, and
// the writer writes them in lower case.
const char* const kFormats[] = {"AVI", "VCD", "SVCD", "DVD", "MP4"};

// Reverse lookup from value to file name. A value not in the table is written as the first entry's
// name; for example, an unknown sync mode is written as "template".
template <size_t N>
QString fileNameOf(const Name (&names)[N], const QString& value) {
    for (const Name& name : names)
        if (name.value == value) return QString::fromLatin1(name.inFile);
    return QString::fromLatin1(names[0].inFile);
}

// Lists longer than these limits make the whole read fail; they are never cut short.
constexpr qsizetype kMaxPhotos = 100000;
constexpr qsizetype kMaxSongs = 10000;
constexpr qsizetype kMaxPathLength = 4096;
constexpr qsizetype kMaxTextLength = 4096;
// The crop editor's largest zoom makes boxes of a few thousand pixels;
// twenty thousand leaves room and keeps drawing a photo into one quick.
constexpr int kMaxCropCoordinate = 20000;
constexpr int kMaxLyricPosition = 10000;

// An empty path becomes JSON null, which Reader::file reads as "no file". Otherwise both paths are
// kept: the relative one is used when it still resolves to an existing file, and the absolute one
// is used otherwise.
QJsonValue fileReference(const QString& path, const QDir& albumDir) {
    if (path.isEmpty()) return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("relative"), albumDir.relativeFilePath(path)},
                       {QStringLiteral("absolute"), QFileInfo(path).absoluteFilePath()}};
}

// Reads the document's fields one by one; the first wrong field stops it and
// names itself.
class Reader {
public:
    // Relative references in the file are resolved against the folder that holds the album file.
    explicit Reader(const QString& albumPath) : albumDir_(QFileInfo(albumPath).absoluteDir()) {}

    bool failed() const { return !error_.isEmpty(); }
    const QString& error() const { return error_; }

    // Only the first failure is kept. Callers go on reading after a failure and get fallbacks, so
    // the final error names the earliest bad field.
    void fail(const QString& field, const QString& why) {
        if (error_.isEmpty()) error_ = QStringLiteral("\"%1\" %2").arg(field, why);
    }

    // A text of at most `limit` characters without NUL; absent: `fallback`.
    QString text(const QJsonObject& object, const QString& key, const QString& field, const QString& fallback,
                 qsizetype limit = kMaxTextLength) {
        // An absent or null value gives the fallback with no failure. A wrong type, too many
        // characters or a NUL records a failure and also gives the fallback.
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull()) return fallback;
        if (!value.isString()) {
            fail(field, QStringLiteral("应该是文字"));
            return fallback;
        }
        const QString got = value.toString();
        if (got.size() > limit || got.contains(QChar(0))) {
            fail(field, QStringLiteral("太长或含有不允许的字符"));
            return fallback;
        }
        return got;
    }

    // One of `names` (the file's names); the matching value.
    template <size_t N>
    QString choice(const QJsonObject& object, const QString& key, const QString& field, const Name (&names)[N]) {
        // The 32-character limit is enough for any name in the tables. An absent key falls back to
        // the first name, so it yields the first value with no failure. Unknown text fails and
        // also yields the first value.
        const QString got = text(object, key, field, QString::fromLatin1(names[0].inFile), 32);
        for (const Name& name : names)
            if (got == QLatin1String(name.inFile)) return name.value;
        fail(field, QStringLiteral("不是允许的值"));
        return names[0].value;
    }

    // Unlike text, the value must be present: an absent key is not a double, so it fails. Callers
    // with optional numbers check contains() first. For example, 3.5 fails the whole-number check,
    // and 1e20 fails the range check before any int conversion.
    int integer(const QJsonObject& object, const QString& key, const QString& field, int minimum, int maximum) {
        const QJsonValue value = object.value(key);
        // The default of minimum minus one keeps a non-number outside the range, as well as
        // failing isDouble.
        const double number = value.toDouble(double(minimum) - 1);
        // The range first: a number far outside an int's range has no int value.
        if (!value.isDouble() || !(number >= minimum && number <= maximum) || number != std::trunc(number)) {
            fail(field, QStringLiteral("应该是 %1 到 %2 之间的整数").arg(minimum).arg(maximum));
            return minimum;
        }
        // The value is whole and within [minimum, maximum] here, so the conversion to int is
        // exact.
        return int(number);
    }

    // A file reference: the relative path when that file exists, else the
    // absolute one (which then names the missing file). Null: none.
    QString file(const QJsonValue& value, const QString& field) {
        // Example: relative "photos/a.jpg" and absolute "/old/photos/a.jpg". If
        // <albumDir>/photos/a.jpg exists, that path is returned; otherwise the absolute path is
        // returned. With no absolute path, the resolved relative path is returned even when that
        // file is missing.
        if (value.isUndefined() || value.isNull()) return {};
        if (!value.isObject()) {
            fail(field, QStringLiteral("应该是文件的位置"));
            return {};
        }
        const QJsonObject object = value.toObject();
        const QString relative =
            text(object, QStringLiteral("relative"), field + QStringLiteral(".relative"), QString(), kMaxPathLength);
        const QString absolute =
            text(object, QStringLiteral("absolute"), field + QStringLiteral(".absolute"), QString(), kMaxPathLength);
        // A failure in either text stops here, before the path checks run on fallback values.
        if (failed()) return {};
        if (!absolute.isEmpty() && !QDir::isAbsolutePath(absolute)) {
            fail(field + QStringLiteral(".absolute"), QStringLiteral("不是完整的路径"));
            return {};
        }
        if (relative.isEmpty() && absolute.isEmpty()) {
            fail(field, QStringLiteral("没有给出文件"));
            return {};
        }
        if (!relative.isEmpty()) {
            const QString resolved = QDir::cleanPath(albumDir_.absoluteFilePath(relative));
            if (QFileInfo::exists(resolved) || absolute.isEmpty()) return resolved;
        }
        return QDir::cleanPath(absolute);
    }

    // An absent or null list reads as empty, so an album without "photos" simply has none. An
    // over-long list fails and also reads as empty.
    QJsonArray array(const QJsonObject& object, const QString& key, const QString& field, qsizetype limit) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull()) return {};
        if (!value.isArray()) {
            fail(field, QStringLiteral("应该是一个列表"));
            return {};
        }
        const QJsonArray got = value.toArray();
        if (got.size() > limit) {
            fail(field, QStringLiteral("超过了 %1 项").arg(limit));
            return {};
        }
        return got;
    }

    // A value that is not an object records a failure but still returns an empty object. Later
    // lookups in it then fall back to their defaults.
    QJsonObject object(const QJsonValue& value, const QString& field) {
        if (value.isUndefined() || value.isNull()) return {};
        if (!value.isObject()) fail(field, QStringLiteral("格式不对"));
        return value.toObject();
    }

private:
    QDir albumDir_;
    QString error_;
};

// Builds field names such as "photos[3].crop.x". Coordinates are returned as text because CropRow
// keeps its numbers as strings.
QString cropNumber(Reader& reader, const QJsonObject& crop, const char* key, const QString& field, int minimum) {
    return QString::number(reader.integer(crop, QString::fromLatin1(key), field + u'.' + QString::fromLatin1(key),
                                          minimum, kMaxCropCoordinate));
}

}  // namespace

// Each photo is paired by index with its crop row, and CropRowFor(source) stands in when the crop
// list is shorter. Each song is paired with the lyric row at the same index, or an empty path when
// there is none. albumFile stays empty here.
AlbumDocument DocumentOfAlbum(const AlbumState& state) {
    AlbumDocument document;
    if (HasValidTemplate(state)) document.templateFile = state.templateFile;
    for (qsizetype i = 0; i < state.photos.size(); ++i) {
        const QString& source = state.photos[i].sourcePath;
        document.photos.append({source, i < state.crops.size() ? state.crops[i] : CropRowFor(source)});
    }
    for (qsizetype k = 0; k < state.music.size(); ++k)
        document.songs.append({state.music[k].path, k < state.lyrics.size() ? state.lyrics[k].path : QString()});
    document.lyricStyle = state.lyricStyle;
    document.syncMode = state.syncMode;
    document.pace = state.pace;
    document.intro = state.introMovie;
    // The outro and its two texts are kept only when the outro movie is set and passes
    // HasValidOutro.
    if (!state.outroMovie.isEmpty() && HasValidOutro(state)) {
        document.outro = state.outroMovie;
        // A text that cannot be read from the work folder is replaced by the default verse, so a
        // saved outro always has both texts.
        const auto textOf = [&state](int which) {
            auto read = ReadOutroText(state.workDir, which);
            return read ? *read : DefaultOutroVerse();
        };
        document.outroText1 = textOf(1);
        document.outroText2 = textOf(2);
    }
    document.title = state.albumTitle;
    document.subtitle = state.albumSubtitle;
    document.tvStandard = state.tvStandard;
    document.pictureClarity = state.pictureClarity;
    document.discAspect = state.discAspect;
    document.outputFormat = state.outputFormat;
    return document;
}

// albumPath is used only for its folder, which makes the relative paths. forRecovery adds the
// albumFile field that ReadAlbumDocument reads back.
QByteArray WriteAlbumDocument(const AlbumDocument& document, const QString& albumPath, bool forRecovery) {
    const QDir albumDir = QFileInfo(albumPath).absoluteDir();
    QJsonObject root;
    root.insert(QStringLiteral("format"), kAlbumFileFormat);
    root.insert(QStringLiteral("version"), kAlbumFileVersion);
    root.insert(QStringLiteral("template"), fileReference(document.templateFile, albumDir));
    QJsonArray photos;
    for (const AlbumDocument::Photo& photo : document.photos) {
        // CropRow keeps its numbers as text, and toInt turns non-numeric text into 0.
        QJsonObject crop{{QStringLiteral("x"), photo.crop.x.toInt()},
                         {QStringLiteral("y"), photo.crop.y.toInt()},
                         {QStringLiteral("width"), photo.crop.width.toInt()},
                         {QStringLiteral("height"), photo.crop.height.toInt()}};
        // An empty state or frame is left out. The reader treats an absent state or frame as
        // empty, so the round trip keeps it.
        if (!photo.crop.state.isEmpty()) crop.insert(QStringLiteral("state"), photo.crop.state);
        if (!photo.crop.frame.isEmpty()) crop.insert(QStringLiteral("frame"), photo.crop.frame);
        photos.append(QJsonObject{{QStringLiteral("file"), fileReference(photo.source, albumDir)},
                                  {QStringLiteral("crop"), crop}});
    }
    root.insert(QStringLiteral("photos"), photos);
    QJsonArray songs;
    for (const AlbumDocument::Song& song : document.songs)
        songs.append(QJsonObject{{QStringLiteral("file"), fileReference(song.path, albumDir)},
                                 {QStringLiteral("lyrics"), fileReference(song.lyrics, albumDir)}});
    root.insert(QStringLiteral("songs"), songs);
    const LyricStyle& style = document.lyricStyle;
    // The style flags are text in memory and JSON booleans on disk. Outline is true unless it is
    // exactly "false", while the other flags are true only when exactly "true"; an empty outline
    // is therefore written as true.
    root.insert(QStringLiteral("lyricStyle"),
                QJsonObject{{QStringLiteral("align"), style.align},
                            {QStringLiteral("color"), style.color},
                            {QStringLiteral("bold"), style.bold == QLatin1String("true")},
                            {QStringLiteral("italic"), style.italic == QLatin1String("true")},
                            {QStringLiteral("underline"), style.underline == QLatin1String("true")},
                            {QStringLiteral("outline"), style.outline != QLatin1String("false")},
                            {QStringLiteral("size"), style.size.toInt()},
                            {QStringLiteral("x"), style.x.toInt()},
                            {QStringLiteral("y"), style.y.toInt()}});
    root.insert(QStringLiteral("sync"), fileNameOf(kSyncNames, document.syncMode));
    // Written only when chosen: an album at the template's own timing is
    // written as before. Seconds per photo as a number, else the pace's name.
    if (const QString pace = PaceName(document.pace); pace != QLatin1String("template")) {
        if (const std::optional<double> seconds = PaceSeconds(document.pace);
            seconds && document.pace != PaceFast && document.pace != PaceMedium && document.pace != PaceSlow)
            root.insert(QStringLiteral("pace"), *seconds);
        else root.insert(QStringLiteral("pace"), pace);
    }
    root.insert(QStringLiteral("intro"), fileReference(document.intro, albumDir));
    // The outro is the file-reference object with text1 and text2 added. The reader reads that
    // same object both as a file reference and for its texts.
    if (document.outro.isEmpty()) {
        root.insert(QStringLiteral("outro"), QJsonValue::Null);
    } else {
        QJsonObject outro = fileReference(document.outro, albumDir).toObject();
        outro.insert(QStringLiteral("text1"), document.outroText1);
        outro.insert(QStringLiteral("text2"), document.outroText2);
        root.insert(QStringLiteral("outro"), outro);
    }
    root.insert(QStringLiteral("titles"), QJsonObject{{QStringLiteral("title"), document.title},
                                                      {QStringLiteral("subtitle"), document.subtitle}});
    // Any TV standard other than exactly "NTSC" is written as "pal".
    QJsonObject output{{QStringLiteral("tv"), document.tvStandard == QLatin1String("NTSC") ? "ntsc" : "pal"},
                       {QStringLiteral("clarity"), fileNameOf(kClarityNames, document.pictureClarity)}};
    // Written only when wide: files of the 4:3 discs stay as they were.
    if (document.discAspect == AspectWide)
        output.insert(QStringLiteral("aspect"), fileNameOf(kAspectNames, document.discAspect));
    if (!document.outputFormat.isEmpty()) output.insert(QStringLiteral("format"), document.outputFormat.toLower());
    root.insert(QStringLiteral("output"), output);
    if (forRecovery) root.insert(QStringLiteral("albumFile"), document.albumFile);
    // The JSON is indented, so the file stays readable as text.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The header is checked in this order: size, JSON syntax, format tag, then version. The version
// must be a whole number from 1 up to kAlbumFileVersion; for example, 0, 2.5 and a string are all
// rejected.
pm::Result<AlbumDocument> ReadAlbumDocument(const QByteArray& bytes, const QString& albumPath) {
    if (bytes.size() > kAlbumFileMaxBytes) return pm::makeError(QStringLiteral("文件太大, 不是相册文件"));
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return pm::makeError(
            QStringLiteral("不是相册文件, 或者文件不完整、已经损坏 (%1)").arg(parseError.errorString()));
    // json.object() is empty for a top-level array; the next check rejects that case through
    // isObject.
    const QJsonObject root = json.object();
    if (!json.isObject() || root.value(QStringLiteral("format")).toString() != kAlbumFileFormat)
        return pm::makeError(QStringLiteral("不是本程序的相册文件"));
    const QJsonValue versionValue = root.value(QStringLiteral("version"));
    const double version = versionValue.toDouble(0);
    if (!versionValue.isDouble() || version < 1 || version != double(qint64(version)))
        return pm::makeError(QStringLiteral("相册文件的版本号不对"));
    // A file from a newer program is refused rather than read in part, and the message gives both
    // version numbers.
    if (version > kAlbumFileVersion)
        return pm::makeError(QStringLiteral("这个相册文件是较新版本的程序保存的 (格式第 %1 版), 本程序只能打开第 %2 "
                                            "版的相册文件. 请用新版本的程序打开它.")
                                 .arg(qint64(version))
                                 .arg(kAlbumFileVersion));

    // From here every field is read even after a failure; only the photo and song loops, the style
    // and the outro check failed() to stop early.
    Reader reader(albumPath);
    AlbumDocument document;
    document.templateFile = reader.file(root.value(QStringLiteral("template")), QStringLiteral("template"));

    const QJsonArray photos = reader.array(root, QStringLiteral("photos"), QStringLiteral("photos"), kMaxPhotos);
    for (qsizetype i = 0; i < photos.size() && !reader.failed(); ++i) {
        const QString field = QStringLiteral("photos[%1]").arg(i);
        const QJsonObject photo = reader.object(photos[i], field);
        const QString source = reader.file(photo.value(QStringLiteral("file")), field + QStringLiteral(".file"));
        // A photo entry must name a file, unlike the template, which may be null.
        if (!reader.failed() && source.isEmpty()) reader.fail(field, QStringLiteral("没有给出照片文件"));
        const QString cropField = field + QStringLiteral(".crop");
        const QJsonValue cropValue = photo.value(QStringLiteral("crop"));
        // Without a crop object the photo gets the default row for its source. With one, all four
        // numbers are required, because integer fails on an absent key.
        CropRow crop = CropRowFor(source);
        if (!cropValue.isUndefined() && !cropValue.isNull()) {
            const QJsonObject box = reader.object(cropValue, cropField);
            crop.state = reader.text(box, QStringLiteral("state"), cropField + QStringLiteral(".state"), QString(), 64);
            // The position may be negative down to -20000, while width and height must be at least
            // 1.
            crop.x = cropNumber(reader, box, "x", cropField, -kMaxCropCoordinate);
            crop.y = cropNumber(reader, box, "y", cropField, -kMaxCropCoordinate);
            crop.width = cropNumber(reader, box, "width", cropField, 1);
            crop.height = cropNumber(reader, box, "height", cropField, 1);
            // The frame of a crop made on another shape: "WxH", each a
            // positive size the crop box could have.
            crop.frame = reader.text(box, QStringLiteral("frame"), cropField + QStringLiteral(".frame"), QString(), 16);
            if (!crop.frame.isEmpty()) {
                // Each side has one to five digits with no leading zero and is at most 20000. For
                // example, "1920x1080" passes, while "0x10" and "30000x10" fail.
                static const QRegularExpression kFrame(QStringLiteral("^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$"));
                const QRegularExpressionMatch match = kFrame.match(crop.frame);
                if (!match.hasMatch() || match.captured(1).toInt() > kMaxCropCoordinate ||
                    match.captured(2).toInt() > kMaxCropCoordinate)
                    reader.fail(cropField + QStringLiteral(".frame"), QStringLiteral("格式不对"));
            }
        }
        document.photos.append({source, crop});
    }

    // Each song must name a file, but its lyrics may be null, which gives an empty path.
    const QJsonArray songs = reader.array(root, QStringLiteral("songs"), QStringLiteral("songs"), kMaxSongs);
    for (qsizetype k = 0; k < songs.size() && !reader.failed(); ++k) {
        const QString field = QStringLiteral("songs[%1]").arg(k);
        const QJsonObject song = reader.object(songs[k], field);
        const QString path = reader.file(song.value(QStringLiteral("file")), field + QStringLiteral(".file"));
        if (!reader.failed() && path.isEmpty()) reader.fail(field, QStringLiteral("没有给出歌曲文件"));
        const QString lyrics = reader.file(song.value(QStringLiteral("lyrics")), field + QStringLiteral(".lyrics"));
        document.songs.append({path, lyrics});
    }

    const QJsonValue styleValue = root.value(QStringLiteral("lyricStyle"));
    // Reading starts from the document's default LyricStyle, so any key left out keeps its
    // default.
    if (!styleValue.isUndefined() && !styleValue.isNull() && !reader.failed()) {
        const QJsonObject style = reader.object(styleValue, QStringLiteral("lyricStyle"));
        LyricStyle& into = document.lyricStyle;
        into.align = reader.text(style, QStringLiteral("align"), QStringLiteral("lyricStyle.align"), into.align, 16);
        into.color = reader.text(style, QStringLiteral("color"), QStringLiteral("lyricStyle.color"), into.color, 16);
        for (const auto& [key, field] :
             {std::pair{"bold", &LyricStyle::bold}, std::pair{"italic", &LyricStyle::italic},
              std::pair{"underline", &LyricStyle::underline}, std::pair{"outline", &LyricStyle::outline}}) {
            const QJsonValue flag = style.value(QString::fromLatin1(key));
            // An absent flag keeps the default; any value that is present must be a boolean.
            if (flag.isUndefined()) continue;
            if (!flag.isBool())
                reader.fail(QStringLiteral("lyricStyle.") + key, QStringLiteral("应该是 true 或 false"));
            into.*field = flag.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        }
        // Size is optional, so presence is checked first, since integer would fail on an absent
        // key.
        if (style.contains(QStringLiteral("size")))
            into.size = QString::number(reader.integer(style, QStringLiteral("size"), QStringLiteral("lyricStyle.size"),
                                                       kLyricSizeMin, kLyricSizeMax));
        for (const auto& [key, field] : {std::pair{"x", &LyricStyle::x}, std::pair{"y", &LyricStyle::y}})
            if (style.contains(QString::fromLatin1(key)))
                into.*field =
                    QString::number(reader.integer(style, QString::fromLatin1(key), QStringLiteral("lyricStyle.") + key,
                                                   -kMaxLyricPosition, kMaxLyricPosition));
        // The style dialog offers these alignments and colours only.
        const LyricStyleChoices choices = ChoicesOfLyricStyle(into);
        if (!choices.alignment) reader.fail(QStringLiteral("lyricStyle.align"), QStringLiteral("不是允许的值"));
        if (choices.colorItem < 0) reader.fail(QStringLiteral("lyricStyle.color"), QStringLiteral("不是允许的值"));
    }

    // An absent sync key reads as "template", that is SyncTemplateLength.
    document.syncMode = reader.choice(root, QStringLiteral("sync"), QStringLiteral("sync"), kSyncNames);
    // Files of before the pace have none: the template's own timing.
    if (const QJsonValue pace = root.value(QStringLiteral("pace")); !pace.isUndefined() && !pace.isNull()) {
        std::optional<QString> chosen;
        // A number is turned back into text for PaceFromName; for example, 2.5 becomes "2.5". A
        // string that reads as seconds, such as "3", is rejected, because the writer always stores
        // seconds as a number. Either case with no result records the failure that lists the
        // allowed values.
        if (pace.isDouble()) chosen = PaceFromName(QString::number(pace.toDouble()));
        else if (const QString name = pace.toString(); pace.isString() && !PaceSeconds(name))
            chosen = PaceFromName(name);  // a name; seconds are a number
        if (chosen) document.pace = *chosen;
        else
            reader.fail(QStringLiteral("pace"),
                        QStringLiteral("应该是 \"template\", \"fast\", \"medium\", \"slow\" 或 %1 到 %2 之间的秒数")
                            .arg(kLeastPaceSeconds)
                            .arg(kMostPaceSeconds));
    }
    document.intro = reader.file(root.value(QStringLiteral("intro")), QStringLiteral("intro"));
    const QJsonValue outroValue = root.value(QStringLiteral("outro"));
    // The same value is read as a file reference and as an object; a missing text becomes the
    // default verse.
    if (!outroValue.isUndefined() && !outroValue.isNull() && !reader.failed()) {
        document.outro = reader.file(outroValue, QStringLiteral("outro"));
        const QJsonObject outro = reader.object(outroValue, QStringLiteral("outro"));
        document.outroText1 =
            reader.text(outro, QStringLiteral("text1"), QStringLiteral("outro.text1"), DefaultOutroVerse());
        document.outroText2 =
            reader.text(outro, QStringLiteral("text2"), QStringLiteral("outro.text2"), DefaultOutroVerse());
    }

    // Files of before the titles have none.
    if (const QJsonValue titles = root.value(QStringLiteral("titles")); !titles.isUndefined() && !titles.isNull()) {
        const QJsonObject object = reader.object(titles, QStringLiteral("titles"));
        document.title = reader.text(object, QStringLiteral("title"), QStringLiteral("titles.title"), QString());
        document.subtitle =
            reader.text(object, QStringLiteral("subtitle"), QStringLiteral("titles.subtitle"), QString());
    }

    // An absent output object reads as empty, which gives PAL, the first clarity, the 4:3 aspect
    // and no format.
    const QJsonObject output = reader.object(root.value(QStringLiteral("output")), QStringLiteral("output"));
    const QString tv = reader.text(output, QStringLiteral("tv"), QStringLiteral("output.tv"), QStringLiteral("pal"), 8);
    if (tv != QLatin1String("pal") && tv != QLatin1String("ntsc"))
        reader.fail(QStringLiteral("output.tv"), QStringLiteral("不是允许的值"));
    // In memory the standard is "PAL" or "NTSC". An invalid tv text maps to PAL here, but the
    // failure already recorded rejects the document.
    document.tvStandard = tv == QLatin1String("ntsc") ? QStringLiteral("NTSC") : QStringLiteral("PAL");
    document.pictureClarity =
        reader.choice(output, QStringLiteral("clarity"), QStringLiteral("output.clarity"), kClarityNames);
    document.discAspect =
        reader.choice(output, QStringLiteral("aspect"), QStringLiteral("output.aspect"), kAspectNames);
    // The eight-character limit applies before upper-casing, and an empty format is allowed.
    const QString format =
        reader.text(output, QStringLiteral("format"), QStringLiteral("output.format"), QString(), 8).toUpper();
    if (!format.isEmpty() && !std::any_of(std::begin(kFormats), std::end(kFormats),
                                          [&format](const char* known) { return format == QLatin1String(known); }))
        reader.fail(QStringLiteral("output.format"), QStringLiteral("不是允许的值"));
    document.outputFormat = format;
    // Only recovery files carry albumFile, the path of the album the recovery belongs to.
    document.albumFile =
        reader.text(root, QStringLiteral("albumFile"), QStringLiteral("albumFile"), QString(), kMaxPathLength);

    // Any failure throws away the whole document, and the message names the first wrong field.
    if (reader.failed()) return pm::makeError(QStringLiteral("相册文件里的内容不对: %1").arg(reader.error()));
    return document;
}

// isFile rejects folders. After the size check, at most one byte more than the limit is read, so a
// file that grew since the check still fails the size test in ReadAlbumDocument. The absolute path
// lets relative references resolve even when path is itself relative.
pm::Result<AlbumDocument> LoadAlbumFile(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return pm::makeError(QStringLiteral("不能打开相册文件 %1 (%2)").arg(shown, file.errorString()));
    if (file.size() > kAlbumFileMaxBytes)
        return pm::makeError(QStringLiteral("不能打开相册文件 %1: 文件太大, 不是相册文件").arg(shown));
    const QByteArray bytes = file.read(kAlbumFileMaxBytes + 1);
    auto document = ReadAlbumDocument(bytes, QFileInfo(path).absoluteFilePath());
    if (!document) return pm::makeError(QStringLiteral("不能打开相册文件 %1: %2").arg(shown, document.error()));
    return document;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
// leaves any earlier file as it was.
pm::Status SaveAlbumFile(const QString& path, const AlbumDocument& document, bool forRecovery) {
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    const QByteArray bytes = WriteAlbumDocument(document, QFileInfo(path).absoluteFilePath(), forRecovery);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return pm::makeError(QStringLiteral("不能保存相册文件 %1 (%2)").arg(shown, file.errorString()));
    return {};
}

// The extension is added only when there is no suffix: "trip" gains it, while "trip.old" stays as
// it is.
QString WithAlbumFileExtension(const QString& path) {
    if (QFileInfo(path).suffix().isEmpty()) return path + kAlbumFileExtension;
    return path;
}

// completeBaseName drops only the last suffix, so "a.b.ext" gives "a.b".
QString AlbumTitleName(const QString& path) {
    if (path.isEmpty()) return kUntitledAlbum;
    return QFileInfo(path).completeBaseName();
}

// --- rebuilding ---------------------------------------------------------------

QString RebuildReport::message() const {
    // The parts that are present are joined with a blank line between them; an empty string means
    // there is nothing to report.
    QStringList parts;
    if (!missing.isEmpty()) parts << QStringLiteral("下面的文件已经不在了, 相册里没有它们:\n") + missing.join(u'\n');
    if (!unusable.isEmpty()) parts << QStringLiteral("下面的文件不能用, 相册里没有它们:\n") + unusable.join(u'\n');
    if (!failure.isEmpty()) parts << QStringLiteral("相册没有完全打开: ") + failure;
    if (syncModeDropped) parts << QStringLiteral("没有音乐文件,同步效果更改为:音乐随模板长度同步.");
    return parts.join(QStringLiteral("\n\n"));
}

namespace {

// Carries out the import steps of a rebuild on one AlbumState. An absent file is listed once under
// missing and skipped, and a file whose import fails is listed under unusable. The report is
// public so that RebuildAlbum can set syncModeDropped.
class Rebuild {
public:
    Rebuild(AlbumState& state, const RebuildSteps& steps) : state_(state), steps_(steps) {}

    // Calls the optional pump callback between slow steps.
    void pump() const {
        if (steps_.pump) steps_.pump();
    }

    // True when `path` is there; otherwise it is named as missing.
    bool present(const QString& path) {
        if (QFileInfo(path).isFile()) return true;
        const QString shown = QDir::toNativeSeparators(path);
        if (!report.missing.contains(shown)) report.missing << shown;
        return false;
    }

    void unusable(const QString& path, const QString& why) {
        // simplified() folds a reason that spans several lines into one line.
        report.unusable << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString(why).simplified());
    }

    // Only photos that are present are imported. sources, placements and cropStates stay parallel
    // by index, and crop row i is matched with sources[i].
    void photos(const QList<AlbumDocument::Photo>& photos) {
        QStringList sources;
        QList<CropPlacement> placements;
        QStringList cropStates;
        for (const AlbumDocument::Photo& photo : photos) {
            if (!present(photo.source)) continue;
            sources << photo.source;
            placements << PlacementOfRow(photo.crop);
            cropStates << photo.crop.state;
        }
        PhotoImportSteps importSteps;
        importSteps.pump = steps_.pump;
        const ImportProblems problems =
            ImportPhotos(state_, sources, steps_.programFolder, QColor(Qt::white), importSteps);
        for (const QString& path : problems.unreadable) unusable(path, QStringLiteral("不能作为照片读出来"));
        // The crop rows as saved: each cropped photo is drawn again from its
        // source by the crop editor's own rule.
        for (qsizetype row = 0; row < sources.size() && row < state_.crops.size(); ++row) {
            state_.crops[row].state = cropStates[row];
            // A row at the import placement, or one whose photo could not be read, keeps its saved
            // state but is not drawn again.
            if (placements[row] == kImportPlacement || problems.unreadable.contains(sources[row])) continue;
            pump();
            // A crop source that fails to load is turned into a failed status, so it is reported
            // the same way as a failed save.
            auto upright = LoadCropSource(state_, int(row));
            const pm::Status saved = upright ? SaveCrop(state_, int(row), *upright, placements[row], QColor(Qt::white))
                                             : pm::Status(pm::makeError(upright.error()));
            if (!saved) unusable(sources[row], saved.error());
        }
    }

    void templateFile(const QString& path) {
        if (path.isEmpty() || !present(path)) return;
        // The TV standard already copied from the document is put back after the import, so the
        // template cannot replace it.
        const QString tv = state_.tvStandard;
        const TemplateImportOutcome outcome = ImportTemplate(state_, path, steps_.pump);
        state_.tvStandard = tv;
        if (!outcome.installed) unusable(path, outcome.message);
    }

    void songs(const QList<AlbumDocument::Song>& songs) {
        QStringList paths;
        QStringList lyrics;
        for (const AlbumDocument::Song& song : songs) {
            if (!present(song.path)) continue;
            paths << song.path;
            lyrics << song.lyrics;
        }
        // With no songs present there is nothing to add or analyse, and no lyrics are read.
        if (paths.isEmpty()) return;
        AddSongs(state_, paths);
        pump();
        const MusicAnalysis analysis =
            steps_.analyseMusic ? steps_.analyseMusic(state_) : AnalyseMusic(state_, ProbeSongLength);
        for (const QString& path : analysis.unreadable) unusable(path, QStringLiteral("读不出歌曲的长度"));

        // Every lyric file that can be read goes with its song: imported
        // together in song order, then each row moved to its song's place.
        QStringList files;
        QList<qsizetype> rows;
        // k counts the songs that are present, not the document's list, so rows line up with the
        // songs that were actually added.
        for (qsizetype k = 0; k < lyrics.size(); ++k) {
            if (lyrics[k].isEmpty() || !present(lyrics[k])) continue;
            if (auto read = ReadLyricFile(lyrics[k]); !read) {
                unusable(lyrics[k], read.error());
                continue;
            }
            files << lyrics[k];
            rows << k;
        }
        if (files.isEmpty()) return;
        if (const pm::Status imported = ImportLyricFiles(state_, files); !imported) {
            unusable(files.first(), imported.error());
            return;
        }
        const QList<LyricRow> imported = state_.lyrics;
        // Example: present songs 0 to 3 with lyrics on 1 and 3 give rows [1, 3]. The two imported
        // rows go to places 1 and 3, places 0 and 2 stay default, and songs after the last lyric
        // get no row.
        state_.lyrics = QList<LyricRow>(rows.last() + 1);
        for (qsizetype i = 0; i < rows.size() && i < imported.size(); ++i) state_.lyrics[rows[i]] = imported[i];
    }

    void intro(const QString& path) {
        if (path.isEmpty() || !present(path)) return;
        pump();
        const IntroImport imported = ImportIntro(state_, path, MediaFileProbe());
        if (!imported.imported) unusable(path, imported.message);
    }

    void outro(const AlbumDocument& document) {
        if (document.outro.isEmpty() || !present(document.outro)) return;
        const OutroImport imported = ImportOutro(state_, document.outro);
        // An Invalid outro is cleared from the state; other endings other than Imported leave the
        // state as it is. In both cases the file is reported. The texts are written only after a
        // successful import, and a write failure overwrites any earlier report.failure.
        if (imported.ending != OutroImport::Ending::Imported) {
            if (imported.ending == OutroImport::Ending::Invalid) ClearOutro(state_);
            unusable(document.outro, imported.message);
            return;
        }
        for (const auto& [which, text] : {std::pair{1, &document.outroText1}, std::pair{2, &document.outroText2}})
            if (const pm::Status written = WriteOutroText(state_.workDir, which, *text); !written)
                report.failure = written.error();
    }

    RebuildReport report;

private:
    AlbumState& state_;
    const RebuildSteps& steps_;
};

}  // namespace

RebuildReport RebuildAlbum(AlbumState& state, const AlbumDocument& document, const RebuildSteps& steps) {
    // The old work folder and state go first. The settings are then copied before any import, so
    // the imports see the document's TV standard, clarity and aspect.
    CleanWorkFolder(state.workDir);
    state.Start();
    state.tvStandard = document.tvStandard;
    state.pictureClarity = document.pictureClarity;
    state.discAspect = document.discAspect;
    state.outputFormat = document.outputFormat;
    state.lyricStyle = document.lyricStyle;
    state.albumTitle = document.title;
    state.albumSubtitle = document.subtitle;
    state.pace = document.pace;

    Rebuild rebuild(state, steps);
    rebuild.photos(document.photos);
    rebuild.templateFile(document.templateFile);
    rebuild.songs(document.songs);
    rebuild.intro(document.intro);
    rebuild.outro(document);
    // Music sync with no song left cannot be kept: the sync mode set by Start stays, and the
    // report says so.
    if (document.syncMode == SyncMusicLength && state.music.isEmpty()) rebuild.report.syncModeDropped = true;
    else state.syncMode = document.syncMode;
    rebuild.pump();
    return rebuild.report;
}

// --- recovery -------------------------------------------------------------------

QString RecoveryFilePath() {
    // An unset or relative XDG_STATE_HOME falls back to ~/.local/state. For example, with home
    // /home/u the path is /home/u/.local/state/<ProgramName>/recovery plus the album extension.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + u'/' + ProgramName + QStringLiteral("/recovery") + kAlbumFileExtension;
}

pm::Status WriteRecoveryFile(const AlbumDocument& document) {
    const QString path = RecoveryFilePath();
    // mkpath creates every missing folder in the chain, and it fails only when the folder cannot
    // be made.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return pm::makeError(QStringLiteral("不能创建文件夹 %1").arg(QFileInfo(path).absolutePath()));
    return SaveAlbumFile(path, document, true);
}

bool HasRecoveryFile() { return QFileInfo(RecoveryFilePath()).isFile(); }

// The result of remove is not checked, and an absent file has no effect.
void RemoveRecoveryFile() { QFile::remove(RecoveryFilePath()); }

}  // namespace album
