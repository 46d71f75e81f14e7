#pragma once
// The album being made: program-wide fields and the tables the main window
// shows. Start() gives every field its start value; the work folder's files
// hold the rest of the album. What the user chose is kept in an album file
// (shell/albumfile.h), from which the album and its work files are rebuilt.
//
// Tables are plain containers; the windows show them. Row i of `photos` and of
// `crops` belongs to the work file "zpyjj/zpyjj" + (i + 1) + ".jpg"; row k of
// `lyrics` belongs to row k of `music` (a row without a path: that song has no
// lyrics, a later one has).

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace album {

// Sync mode values: how long the album lasts.
inline const QString SyncTemplateLength = QStringLiteral("yinyuesuimobanchangdu");
inline const QString SyncPhotoLength = QStringLiteral("yinyuesuizhaopian");
inline const QString SyncMusicLength = QStringLiteral("zhaopiansuiyinyue");

// Pace values: how long each photo stays. Empty: the template's own timing;
// else one of the three named paces or a number of seconds per photo written
// as a decimal text ("5", "3.5"). music/synclength.h turns it into a rate.
inline const QString PaceTemplate = QString();
inline const QString PaceFast = QStringLiteral("kuai");
inline const QString PaceMedium = QStringLiteral("zhong");
inline const QString PaceSlow = QStringLiteral("man");

// The picture clarity values (the effects capture size of each is the
// production's business).
inline const QString ClarityStandard = QStringLiteral("qing_xi");          // 352 x 288
inline const QString ClarityHigh = QStringLiteral("gao_qing_xi");          // 704 x 576
inline const QString ClarityHighest = QStringLiteral("chao_gao_qing_xi");  // 1408 x 1152
// The 16:9 frames of square pixels (MPEG-4 and AVI; a disc frame has its own size).
inline const QString ClarityHd720 = QStringLiteral("gao_qing_720p");         // 1280 x 720
inline const QString ClarityHd1080 = QStringLiteral("quan_gao_qing_1080p");  // 1920 x 1080

// The display shape of a DVD: 4:3, or 16:9 on the same pixel grid.
inline const QString AspectStandard = QStringLiteral("4:3");
inline const QString AspectWide = QStringLiteral("16:9");

// One row of the photo list: display name and the path imported from.
struct PhotoRow {
    QString name;
    QString sourcePath;
};

// One row of the crop table: name, source path, crop state and the crop
// rectangle as four decimal texts.
struct CropRow {
    QString name;
    QString sourcePath;
    QString state;
    QString x;
    QString y;
    QString width;
    QString height;
    // The frame the box is measured in: empty for the album picture
    // (468 x 531), else its size as "WxH" (a crop framed on the stage's shape).
    QString frame;
};

// One row of the music list: name, path and the duration text ("00:00" until
// measured).
struct MusicRow {
    QString name;
    QString path;
    QString duration = QStringLiteral("00:00");
};

// One row of the lyric list: the lyric name and the LRC file path for the song
// of the same row; both empty for a song without lyrics before one with.
struct LyricRow {
    QString name;
    QString path;
};

// One timed lyric line: the time tag text and the lyric text.
struct LyricLine {
    QString timeTag;
    QString text;
};

// One group of the effects movie, from the template's settings.
struct GroupRow {
    int first = 0;       // stored, read by no operation
    int endFrame = 0;    // GroupEndFrame
    int photoCount = 0;  // GroupPhotoCount
};

// The lyric style sent to the movies, as the texts the movies read.
struct LyricStyle {
    QString align = QStringLiteral("center");
    QString color = QStringLiteral("0xFFFFFF");
    QString bold = QStringLiteral("false");
    QString italic = QStringLiteral("false");
    QString underline = QStringLiteral("false");
    QString size = QStringLiteral("12");
    QString x = QStringLiteral("5");
    QString y = QStringLiteral("250");
    // An outline around the line's letters, so that it reads on any picture.
    QString outline = QStringLiteral("true");
};

// The Flash variable each lyric style field is sent in, in field order.
struct LyricStyleVariable {
    const char* variable;
    QString LyricStyle::*field;
};
inline const LyricStyleVariable kLyricStyleVariables[] = {
    {"LRC_ju_zuozhongyou", &LyricStyle::align},
    {"LRC_geciyanse", &LyricStyle::color},
    {"LRC_biaozhuen_cuti", &LyricStyle::bold},
    {"LRC_xieti", &LyricStyle::italic},
    {"LRC_xiahuaxian", &LyricStyle::underline},
    {"LRC_gecidaxiao", &LyricStyle::size},
    {"LRC_x", &LyricStyle::x},
    {"LRC_y", &LyricStyle::y},
    {"LRC_miaobian", &LyricStyle::outline},
};

struct AlbumState {
    // Fields.
    QString systemDir;
    QString workDir;  // ends in "/"
    QString templateFile;
    // The shape of the pictures the loaded template shows: its stage's when
    // it shows stage pictures, else empty (it shows the album pictures).
    QSize templatePictureShape;
    QString templateSignature;
    QString effectsMovieCopy = QStringLiteral("1");
    QString browseMovieCopy = QStringLiteral("zpjj1");
    int nowPlayingIndex = 0;
    double musicSeconds = 0.0;
    int pageIndex = 0;
    int photoCursor = 0;
    int selectedSlot = 1;
    int deleteIndex = 0;
    QString syncMode = SyncTemplateLength;
    QString pace = PaceTemplate;
    QString outputFormat;
    QString tvStandard = QStringLiteral("PAL");
    QString pictureClarity = ClarityStandard;
    QString discAspect = AspectStandard;  // of a DVD
    int effectFrames = 0;
    QString introMovie;
    int introFrames = 0;
    QString outroMovie;
    // What the last outro trailer read says: its marker (an outro is loaded
    // exactly when it is ours), the frame a newly imported outro starts at, and
    // its frame count.
    QString outroMarker;
    int outroStartFrame = 0;
    int outroFrameCount = 0;
    int previewOutroToggle = 1;
    int dialogOutroToggle = 1;  // the intro and outro dialog's outro control
    int effectsMovieToggle = 1;
    int outroMovieToggle = 1;
    int lyricIndex = 0;
    LyricStyle lyricStyle;
    // The album's title and its second line (line breaks kept), shown by our
    // effects movies over the first photos and on the closing card.
    QString albumTitle;
    QString albumSubtitle;

    // Tables.
    QList<PhotoRow> photos;  // PhotoList
    QList<CropRow> crops;    // crop table
    QList<MusicRow> music;   // music list
    QList<LyricRow> lyrics;  // lyric list
    QList<LyricLine> lyricTimeline;
    QList<GroupRow> groups;  // group table

    // Hidden single-value cells, as decimal texts.
    QString framePoll = QStringLiteral("-1");
    QString previewFrameCount = QStringLiteral("-1");
    QString lyricClock = QStringLiteral("-1");
    QString lyricKey = QStringLiteral("LRC_text");
    QString photoWindowMode = QStringLiteral("dao_ru_zhao_pian");

    // Sets every field, table and cell to its start value, keeping the system
    // and work folders.
    void Start();

    // True when a valid template is loaded.
    bool hasValidTemplate(const QString& expectedSignature) const {
        return !templateSignature.isEmpty() && templateSignature == expectedSignature;
    }
};

}  // namespace album
