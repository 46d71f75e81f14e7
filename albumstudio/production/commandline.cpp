/*
 * Runs the album maker's command-line make. The arguments are parsed into MakeOptions, and the
 * output and sources are checked before the work folder is touched. The album is then built in the
 * work folder through the windows' operations, or rebuilt from a saved album file with the given
 * options laid over it, and is either saved as an album file or launched as a production shown by
 * a progress bar. Every failure is a Refusal carrying a reason and an exit status, passed along in
 * a Step variant and printed as one line after the program name. SignalScope's handlers only set
 * flags, which the production's pump reads between frames: Ctrl-C stops and keeps the shorter
 * file, while SIGTERM or SIGHUP cancels.
 */
#include "production/commandline.h"

#include "introoutro/introoutro.h"
#include "lyrics/lrcparser.h"
#include "lyrics/lyrictimeline.h"
#include "media/mediaprobe.h"
#include "music/musiclist.h"
#include "music/synclength.h"
#include "photos/photoimport.h"
#include "photos/stagepicture.h"
#include "pm/instance.h"
#include "production/launch.h"
#include "production/production.h"
#include "shell/albumfile.h"
#include "shell/albumstate.h"
#include "shell/filenames.h"
#include "shell/startup.h"
#include "templates/templateimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iterator>
#include <utility>
#include <variant>

#include <unistd.h>

namespace album::production {
namespace {

// Signals seen while the command runs: set by the handlers, read between
// frames.
volatile std::sig_atomic_t interruptSignal = 0;  // Ctrl-C
// The production pump reads this flag to choose Cancel over Stop.
volatile std::sig_atomic_t terminateSignal = 0;  // SIGTERM, SIGHUP

// The handlers only store into volatile sig_atomic_t flags, one of the few things a signal handler
// may do.
extern "C" void onInterrupt(int) { interruptSignal = 1; }
extern "C" void onTerminate(int) { terminateSignal = 1; }

// Installs the handlers for its lifetime.
class SignalScope {
public:
    // Clears any signal left over from an earlier run and saves the old actions, so the destructor
    // can put them back.
    SignalScope() {
        interruptSignal = 0;
        terminateSignal = 0;
        install(SIGINT, onInterrupt, &oldInt_);
        install(SIGTERM, onTerminate, &oldTerm_);
        install(SIGHUP, onTerminate, &oldHup_);
    }
    // Restores the actions saved by the constructor, so the handlers last only while the command
    // runs.
    ~SignalScope() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGHUP, &oldHup_, nullptr);
    }

private:
    // The empty mask and zero flags mean no other signal is blocked while a handler runs.
    static void install(int signal, void (*handler)(int), struct sigaction* old) {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, old);
    }
    struct sigaction oldInt_ = {}, oldTerm_ = {}, oldHup_ = {};
};

// One takes exactly the next argument. Many takes every argument up to the next one that starts
// with "--".
struct OptionSpec {
    const char* name;
    enum { One, Many } values;
};

// Any name not listed here is refused by ParseMakeOptions. --help and -h are handled before
// parsing.
const OptionSpec kOptions[] = {
    {"--make", OptionSpec::One},        {"--template", OptionSpec::One},   {"--photos", OptionSpec::Many},
    {"--music", OptionSpec::Many},      {"--lyrics", OptionSpec::Many},    {"--sync", OptionSpec::One},
    {"--format", OptionSpec::One},      {"--tv", OptionSpec::One},         {"--clarity", OptionSpec::One},
    {"--intro", OptionSpec::One},       {"--outro", OptionSpec::One},      {"--outro-text1", OptionSpec::One},
    {"--outro-text2", OptionSpec::One}, {"--save-album", OptionSpec::One}, {"--album", OptionSpec::One},
    {"--size", OptionSpec::One},        {"--aspect", OptionSpec::One},     {"--title", OptionSpec::One},
    {"--subtitle", OptionSpec::One},    {"--pace", OptionSpec::One},
};

// The 16:9 frames of --size and the clarity each stands for.
const std::pair<const char*, const QString*> kFrameSizes[] = {{"1280x720", &ClarityHd720},
                                                              {"1920x1080", &ClarityHd1080}};

// An exact, case-sensitive match of the whole argument.
const OptionSpec* findOption(const QString& name) {
    for (const OptionSpec& option : kOptions)
        if (name == QLatin1String(option.name)) return &option;
    return nullptr;
}

// So a value that begins with "--" is taken for the next option's name, and the option before it
// gets no such value.
bool looksLikeOption(const QString& argument) { return argument.startsWith(QLatin1String("--")); }

// %1 becomes the program name each time it appears.
QString usageLine() {
    return QStringLiteral(
               "用法: %1 --make OUT --template T --photos P... [--music M... [--lyrics L...]] "
               "[--sync template|photos|music] [--pace slow|medium|fast|SECONDS] "
               "[--format avi|vcd|svcd|dvd|mp4] [--tv pal|ntsc] [--clarity 1|2|3 | --size 1280x720|1920x1080] "
               "[--aspect 4:3|16:9] [--intro MOVIE] "
               "[--outro OUTRO.mpg [--outro-text1 TEXT] [--outro-text2 TEXT]] [--title TEXT] [--subtitle TEXT]; "
               "%1 --save-album FILE (选项同 --make, 不要 --make); "
               "%1 --make OUT --album FILE [其他选项替换相册里的设置]")
        .arg(ProgramName);
}

// Written in the local 8-bit encoding and flushed at once, so lines on stdout and stderr keep
// their order next to the progress bar.
void printLine(FILE* stream, const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The one-line progress bar. On a terminal it is redrawn in place at most
// ten times a second; elsewhere a line is written for every whole percent.
class ProgressBar {
public:
    // The maximum is raised to at least 1, so the percent and fill divisions never divide by zero.
    ProgressBar(FILE* stream, long long maximum)
        : stream_(stream), maximum_(std::max(1LL, maximum)), terminal_(isatty(fileno(stream))) {
        clock_.start();
    }

    void update(long long done, const QString& timeLeft) {
        // With a maximum of 2000 and 1500 done, the bar reads 75% with 22 of 30 marks (45000 /
        // 2000 = 22.5, truncated).
        const long long shown = std::clamp(done, 0LL, maximum_);
        const int percent = int(shown * 100 / maximum_);
        if (terminal_) {
            // On a terminal, a draw within 100 ms of the last one is skipped unless the bar is
            // full, so the full bar always appears.
            if (clock_.isValid() && lastDraw_ >= 0 && clock_.elapsed() - lastDraw_ < 100 && shown < maximum_) return;
            lastDraw_ = clock_.elapsed();
        } else {
            // Off a terminal, such as a log file, a line is written only when the whole percent
            // changes.
            if (percent == lastPercent_) return;
        }
        lastPercent_ = percent;
        constexpr int width = 30;
        const int filled = int(shown * width / maximum_);
        const QString bar = QString(filled, u'#') + QString(width - filled, u'-');
        const QString line = QStringLiteral("[%1] %2%  frame %3/%4  time left %5")
                                 .arg(bar)
                                 .arg(percent, 3)
                                 .arg(shown)
                                 .arg(maximum_)
                                 .arg(timeLeft.isEmpty() ? QStringLiteral("--:--:--") : timeLeft);
        if (terminal_) {
            // The carriage return goes back to the line's start, and ESC[K clears whatever a
            // longer earlier line left behind.
            std::fputs(("\r" + line + "\x1b[K").toLocal8Bit().constData(), stream_);
            drawn_ = true;
        } else {
            std::fputs((line + u'\n').toLocal8Bit().constData(), stream_);
        }
        std::fflush(stream_);
    }

    // A finished album: the bar is drawn full, whatever the last capture's
    // count (the photo part may end a frame or two short of the planned
    // maximum).
    void complete() { update(maximum_, QStringLiteral("00:00:00")); }

    // Ends the redrawn line so that what follows starts on a new one.
    void finish() {
        // A newline is written only after an in-place draw. Non-terminal output already ends each
        // line.
        if (terminal_ && drawn_) {
            std::fputc('\n', stream_);
            std::fflush(stream_);
        }
        drawn_ = false;
    }

private:
    FILE* stream_;
    long long maximum_;
    bool terminal_;
    QElapsedTimer clock_;
    qint64 lastDraw_ = -1;
    int lastPercent_ = -1;
    bool drawn_ = false;
};

// Relative paths are resolved against the current directory, so the album stores and checks
// absolute paths.
QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// A message of the dialogs, which may span lines, as one line.
QString oneLine(const QString& message) { return message.simplified(); }

// Qt's own warnings (a missing runtime folder, font fallbacks) would break
// the one-line output; only critical messages get through while the command
// runs.
void criticalOnly(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug, info and warning messages are dropped; critical and fatal ones go to stderr on a line
    // of their own.
    if (type == QtCriticalMsg || type == QtFatalMsg) printLine(stderr, message);
}

}  // namespace

void KeepQtWarningsOffTheTerminal() { qInstallMessageHandler(criticalOnly); }

// True when any of the three options appears as a whole argument anywhere in the list.
bool IsMakeCommand(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--make")) || arguments.contains(QStringLiteral("--save-album")) ||
           arguments.contains(QStringLiteral("--album"));
}

// For example, "--make out.mp4 extra" gives --make the value out.mp4 and then refuses "extra" as a
// surplus argument. "--photos a.jpg b.jpg --sync music" gives two photos and the music sync mode.
pm::Result<MakeOptions> ParseMakeOptions(const QStringList& arguments) {
    MakeOptions options;
    QStringList seen;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        const OptionSpec* option = findOption(name);
        if (!option) {
            if (looksLikeOption(name)) return pm::makeError(QStringLiteral("没有 %1 这个选项").arg(name));
            return pm::makeError(QStringLiteral("多余的参数 \"%1\"").arg(name));
        }
        // An option given twice is refused instead of the second one replacing the first.
        if (seen.contains(name)) return pm::makeError(QStringLiteral("%1 给了两次").arg(name));
        seen.append(name);
        QStringList values;
        while (i + 1 < arguments.size() && !looksLikeOption(arguments[i + 1])) {
            values.append(arguments[++i]);
            if (option->values == OptionSpec::One) break;
        }
        // For example, "--make --template t" is refused, since --make finds no value before the
        // next option.
        if (values.isEmpty()) return pm::makeError(QStringLiteral("%1 后面缺少它的值").arg(name));

        // Single-value options use only the first value; list options take the whole list below.
        const QString value = values.first();
        if (name == QLatin1String("--make")) {
            options.output = value;
        } else if (name == QLatin1String("--template")) {
            options.templateFile = value;
        } else if (name == QLatin1String("--photos")) {
            options.photos = values;
        } else if (name == QLatin1String("--music")) {
            options.music = values;
        } else if (name == QLatin1String("--lyrics")) {
            options.lyrics = values;
        } else if (name == QLatin1String("--sync")) {
            if (value != QLatin1String("template") && value != QLatin1String("photos") &&
                value != QLatin1String("music"))
                return pm::makeError(
                    QStringLiteral("--sync 只能是 \"template\", \"photos\" 或 \"music\", 不能是 \"%1\"").arg(value));
            options.sync = value;
        } else if (name == QLatin1String("--pace")) {
            const std::optional<QString> pace = PaceFromName(value);
            if (!pace)
                return pm::makeError(
                    QStringLiteral("--pace 只能是 \"slow\", \"medium\", \"fast\", \"template\" 或 %1 到 %2 之间的秒数, "
                                   "不能是 \"%3\"")
                        .arg(kLeastPaceSeconds)
                        .arg(kMostPaceSeconds)
                        .arg(value));
            options.pace = *pace;
        } else if (name == QLatin1String("--format")) {
            const QString format = value.toLower();
            // The format is checked in upper case through FormatCommandFor and stored in lower
            // case, so "MP4" and "mp4" are both accepted.
            if (!FormatCommandFor(format.toUpper()))
                return pm::makeError(
                    QStringLiteral("--format 只能是 \"avi\", \"vcd\", \"svcd\", \"dvd\" 或 \"mp4\", 不能是 \"%1\"")
                        .arg(value));
            options.format = format;
        } else if (name == QLatin1String("--tv")) {
            const QString tv = value.toLower();
            if (tv != QLatin1String("pal") && tv != QLatin1String("ntsc"))
                return pm::makeError(QStringLiteral("--tv 只能是 \"pal\" 或 \"ntsc\", 不能是 \"%1\"").arg(value));
            options.tv = tv;
        } else if (name == QLatin1String("--clarity")) {
            bool ok = false;
            const int clarity = value.toInt(&ok);
            if (!ok || clarity < 1 || clarity > 3)
                return pm::makeError(QStringLiteral("--clarity 只能是 1, 2 或 3, 不能是 \"%1\"").arg(value));
            options.clarity = clarity;
        } else if (name == QLatin1String("--size")) {
            if (!std::any_of(std::begin(kFrameSizes), std::end(kFrameSizes),
                             [&value](const auto& size) { return value == QLatin1String(size.first); }))
                return pm::makeError(
                    QStringLiteral("--size 只能是 \"1280x720\" 或 \"1920x1080\", 不能是 \"%1\"").arg(value));
            options.size = value;
        } else if (name == QLatin1String("--aspect")) {
            if (value != QLatin1String("4:3") && value != QLatin1String("16:9"))
                return pm::makeError(QStringLiteral("--aspect 只能是 \"4:3\" 或 \"16:9\", 不能是 \"%1\"").arg(value));
            options.aspect = value;
        } else if (name == QLatin1String("--intro")) {
            options.intro = value;
        } else if (name == QLatin1String("--outro")) {
            options.outro = value;
        } else if (name == QLatin1String("--outro-text1")) {
            options.outroText1 = value;
        } else if (name == QLatin1String("--outro-text2")) {
            options.outroText2 = value;
        } else if (name == QLatin1String("--title")) {
            options.title = value;
        } else if (name == QLatin1String("--subtitle")) {
            options.subtitle = value;
        } else if (name == QLatin1String("--save-album")) {
            options.saveAlbum = value;
        } else if (name == QLatin1String("--album")) {
            options.album = value;
        }
    }
    // Records which options were given, so that applyOptions changes only those in a saved album.
    options.given = seen;
    // These rules between options hold whether or not a saved album is used.
    if (seen.contains(QStringLiteral("--size")) && seen.contains(QStringLiteral("--clarity")))
        return pm::makeError(QStringLiteral("--size 和 --clarity 不能一起用: 两个都是画面的大小"));
    if (!options.saveAlbum.isEmpty() && !options.output.isEmpty())
        return pm::makeError(QStringLiteral("--save-album 只保存相册文件, 不制作视频, 不能和 --make 一起用"));
    if (!options.saveAlbum.isEmpty() && !options.album.isEmpty())
        return pm::makeError(QStringLiteral("--save-album 和 --album 不能一起用"));
    if (options.output.isEmpty() && options.saveAlbum.isEmpty())
        return pm::makeError(QStringLiteral("--make 后面要给出输出文件"));
    // A saved album holds the rest; what is given replaces it.
    if (!options.album.isEmpty()) return options;
    if (options.templateFile.isEmpty()) return pm::makeError(QStringLiteral("要用 --template 给出模板"));
    if (options.photos.isEmpty()) return pm::makeError(QStringLiteral("要用 --photos 给出至少一张照片"));
    // Lyric files pair with songs by position, so three lyric files need at least three songs.
    if (options.lyrics.size() > options.music.size())
        return pm::makeError(
            QStringLiteral("--lyrics 给了 %1 个歌词文件, 但 --music 只有 %2 首歌; 第 k 个歌词文件配第 k 首歌")
                .arg(options.lyrics.size())
                .arg(options.music.size()));
    if (options.sync == QLatin1String("music") && options.music.isEmpty())
        return pm::makeError(QStringLiteral("--sync \"music\" 要用 --music 给出歌曲"));
    // An outro text means nothing without an outro template to carry it.
    for (const char* text : {"--outro-text1", "--outro-text2"})
        if (seen.contains(QLatin1String(text)) && options.outro.isEmpty())
            return pm::makeError(QStringLiteral("%1 要和 --outro (片尾模板) 一起用").arg(QLatin1String(text)));
    return options;
}

// The order is: the given format, then the output's extension, then `fallback` when
// FormatCommandFor knows it, then MP4. For example, "film.mpeg" gives VCD.
QString MakeOutputFormat(const MakeOptions& options, const QString& fallback) {
    if (!options.format.isEmpty()) return options.format.toUpper();
    const QString name = QFileInfo(options.output).fileName().toLower();
    if (name.endsWith(QLatin1String(".avi"))) return QStringLiteral("AVI");
    if (name.endsWith(QLatin1String(".mpg")) || name.endsWith(QLatin1String(".mpeg"))) return QStringLiteral("VCD");
    if (name.endsWith(QLatin1String(".mp4")) || name.endsWith(QLatin1String(".m4v"))) return QStringLiteral("MP4");
    if (FormatCommandFor(fallback)) return fallback;
    return QStringLiteral("MP4");
}

namespace {

// A step of the command that could not be done: the one-line reason and the
// exit status.
struct Refusal {
    // Printed on one line after the program name and a colon.
    QString reason;
    // The process exit status. Usage errors pass kExitUsage, and a stop passes kExitStopped.
    int status = kExitFailed;
};
template <typename T>
using Step = std::variant<T, Refusal>;

// A refusal is a fault of the run unless a different status is given.
Refusal refuse(const QString& reason, int status = kExitFailed) { return Refusal{reason, status}; }

// The clarity of --size when given, else of --clarity.
QString clarityFor(const MakeOptions& options) {
    for (const auto& [size, clarity] : kFrameSizes)
        if (options.size == QLatin1String(size)) return *clarity;
    static const QString clarities[] = {ClarityStandard, ClarityHigh, ClarityHighest};
    return clarities[std::clamp(options.clarity, 1, 3) - 1];
}

// Any other value than "16:9", including none, gives the standard aspect.
QString aspectFor(const MakeOptions& options) {
    return options.aspect == QLatin1String("16:9") ? AspectWide : AspectStandard;
}

// The frame options against the output format: the 16:9 sizes are frames of
// MPEG-4 and AVI (a disc's frame is the standard's), 16:9 is a DVD's shape.
std::optional<Refusal> checkFrameOptions(const MakeOptions& options, const QString& format) {
    // Refused with the usage status, since only the option combination is at fault and no file is
    // involved.
    const bool disc =
        format == QLatin1String("VCD") || format == QLatin1String("SVCD") || format == QLatin1String("DVD");
    if (!options.size.isEmpty() && disc)
        return refuse(QStringLiteral("--size 只用于 mp4 和 avi; %1 的画面大小是标准定的 (DVD 的宽屏用 --aspect 16:9)")
                          .arg(format.toLower()),
                      kExitUsage);
    if (options.aspect == QLatin1String("16:9") && format != QLatin1String("DVD"))
        return refuse(
            QStringLiteral("--aspect 16:9 只用于 dvd; mp4 和 avi 的宽屏用 --size 1280x720 或 --size 1920x1080"),
            kExitUsage);
    return std::nullopt;
}

QString syncModeFor(const QString& option) {
    if (option == QLatin1String("photos")) return SyncPhotoLength;
    if (option == QLatin1String("music")) return SyncMusicLength;
    return SyncTemplateLength;
}

// What the command checked before touching the work folder, so that a
// mistake costs nothing.
struct CheckedInputs {
    // Left null for --save-album, which writes no video.
    const FormatCommand* command = nullptr;
    QString outputPath;  // the video, or the album file of --save-album
    LoadedTemplate loadedTemplate;
};

// The video's name and format (`fallback`: the album's format), or the album
// file's name: never one that exists, always in a folder that does.
std::optional<Refusal> checkOutput(CheckedInputs& checked, const MakeOptions& options,
                                   const QString& fallback = QString()) {
    // An album file gets its extension added before the check, so an existing file under the final
    // name is refused.
    if (!options.saveAlbum.isEmpty()) {
        checked.outputPath = WithAlbumFileExtension(absolute(options.saveAlbum));
        if (QFileInfo::exists(checked.outputPath)) return refuse(FileExistsMessage().text + u' ' + checked.outputPath);
    } else {
        // The format is settled first because it decides both the frame-option check and the
        // video's extension.
        checked.command = FormatCommandFor(MakeOutputFormat(options, fallback));
        if (auto refused = checkFrameOptions(options, checked.command->format)) return refused;
        checked.outputPath = OutputPathWithExtension(absolute(options.output), checked.command->extension);
        // Checked on the name with its extension, which is the name the production will write.
        if (OutputNameTaken(checked.outputPath)) return refuse(FileExistsMessage().text + u' ' + checked.outputPath);
    }
    // The folder is not created; a path into a folder that does not exist is refused.
    if (!QFileInfo(QFileInfo(checked.outputPath).absolutePath()).isDir())
        return refuse(QStringLiteral("%1 所在的文件夹不存在").arg(checked.outputPath));
    return std::nullopt;
}

// The sources the options name (the template only when given).
Step<CheckedInputs> checkInputs(const MakeOptions& options, const QString& fallbackFormat = QString()) {
    // The output is checked first, so a taken or misplaced name is refused before the template is
    // loaded.
    CheckedInputs checked;
    if (auto refused = checkOutput(checked, options, fallbackFormat)) return *refused;
    if (!options.templateFile.isEmpty()) {
        auto loaded = LoadTemplate(absolute(options.templateFile));
        if (!loaded) return refuse(QStringLiteral("模板不能用: %1").arg(loaded.error()));
        checked.loadedTemplate = std::move(*loaded);
    }
    for (const QString& photo : options.photos) {
        const QFileInfo info(photo);
        // A folder or an unreadable file under a photo's name is refused here, before any photo is
        // converted.
        if (!info.isFile() || !info.isReadable()) return refuse(QStringLiteral("找不到照片: %1").arg(photo));
    }
    // Each lyric file is read and parsed now, so a bad one stops the command before the work
    // folder is used.
    for (const QString& lyric : options.lyrics)
        if (auto read = ReadLyricFile(absolute(lyric)); !read)
            return refuse(QStringLiteral("歌词文件不能用: %1").arg(read.error()));
    // The conversion takes the intro's pictures: a sound file would leave the
    // album's start waiting for frames that never come.
    if (!options.intro.isEmpty())
        if (auto probed = media::probeMedia(absolute(options.intro)); probed && !probed->hasVideo)
            return refuse(QStringLiteral("片头不能用: %1 里没有画面").arg(options.intro));
    if (!options.outro.isEmpty() && !QFileInfo(options.outro).isFile())
        return refuse(QStringLiteral("找不到片尾模板: %1").arg(options.outro));
    return checked;
}

// The songs as the music window adds and analyses them. A song that cannot
// be measured is refused, naming it and why; a song cut short is used for
// what plays of it, and the user is told.
std::optional<Refusal> addSongs(AlbumState& state, const MakeOptions& options, FILE* errors) {
    // Paths are made absolute before AddSongs, since the album keeps them.
    QStringList paths;
    for (const QString& song : options.music) paths << absolute(song);
    AddSongs(state, paths);
    QHash<QString, QString> reasons;
    // The probe callback records each failure's text by path, so the refusal can say why a song
    // was unreadable.
    const MusicAnalysis analysis = AnalyseMusic(state, [&reasons](const QString& path) {
        auto length = ProbeSongLength(path);
        if (!length) reasons.insert(path, length.error());
        return length;
    });
    // Only the first unreadable song is named. If no reason was recorded, a standard text is used
    // instead.
    if (!analysis.unreadable.isEmpty()) {
        const QString& song = analysis.unreadable.first();
        return refuse(
            QStringLiteral("歌曲不能用: %1: %2")
                .arg(QDir::toNativeSeparators(song), reasons.value(song, QStringLiteral("没有可以播放的声音"))));
    }
    // Songs that were cut short are only reported on stderr, and the album is still made with
    // them.
    if (!analysis.cutOff.isEmpty())
        printLine(errors, ProgramName + QStringLiteral(": ") + oneLine(CutOffSongsMessage(analysis.cutOff)));
    return std::nullopt;
}

// Builds the album in the real work folder through the operations the
// windows use: the template, the songs, the lyrics, the intro, the outro
// with its texts, the photos and the TV standard.
std::optional<Refusal> buildAlbum(AlbumState& state, const MakeOptions& options, const CheckedInputs& checked,
                                  const std::function<bool()>& interrupted, FILE* errors) {
    // The template is installed before the photos, which are converted in the picture shape that
    // state.templatePictureShape holds at that point.
    if (pm::Status installed = InstallTemplate(state, checked.loadedTemplate); !installed)
        return refuse(installed.error());
    if (auto refused = addSongs(state, options, errors)) return refused;
    QStringList lyrics;
    for (const QString& lyric : options.lyrics) lyrics << absolute(lyric);
    if (pm::Status imported = ImportLyricFiles(state, lyrics); !imported)
        return refuse(QStringLiteral("歌词文件不能用: %1").arg(imported.error()));
    if (!options.intro.isEmpty()) {
        // Measured as the intro dialog measures it.
        const IntroImport imported = ImportIntro(state, absolute(options.intro), MediaFileProbe());
        if (!imported.imported) return refuse(QStringLiteral("片头不能用: %1").arg(oneLine(imported.message)));
    }
    if (!options.outro.isEmpty()) {
        const OutroImport imported = ImportOutro(state, absolute(options.outro));
        if (imported.ending != OutroImport::Ending::Imported)
            return refuse(QStringLiteral("片尾模板不能用: %1: %2").arg(options.outro, oneLine(imported.message)));
        // Each outro text is written only when it was given, under its number 1 or 2; texts not
        // given keep what ImportOutro left.
        const std::pair<int, const std::optional<QString>*> texts[] = {{1, &options.outroText1},
                                                                       {2, &options.outroText2}};
        for (const auto& [which, text] : texts) {
            if (!text->has_value()) continue;
            if (pm::Status written = WriteOutroText(state.workDir, which, **text); !written)
                return refuse(written.error());
        }
    }
    // Ctrl-C or a termination signal is checked before each photo, since converting many photos
    // takes a while; a stop here ends with kExitStopped.
    for (qsizetype i = 0; i < options.photos.size(); ++i) {
        if (interrupted()) return refuse(QStringLiteral("制作已停止, 没有做成影集"), kExitStopped);
        const QString photo = absolute(options.photos[i]);
        // The photo's number is 1-based, so the first photo is 1.
        const NormaliseOutcome normalised = NormalisePhoto(state.workDir, photo, int(i) + 1, QColor(Qt::white),
                                                           PictureShapeFor(state.templatePictureShape));
        if (!normalised.decoded) {
            // The reason names the file as a rule.
            const QString& why = normalised.decodeError;
            // The photo's path is added only when the decoder's reason does not already contain
            // it.
            return refuse(QStringLiteral("照片读不出来: %1").arg(why.contains(photo) ? why : photo + u' ' + why));
        }
        if (!normalised.written) return refuse(normalised.written.error());
        // Rows are added only after the picture was written, so the photo and crop lists match the
        // pictures in the work folder.
        state.photos.append(PhotoRowFor(photo));
        state.crops.append(CropRowFor(photo));
    }
    // Any --tv other than ntsc, including none, gives PAL.
    state.tvStandard = options.tv == QLatin1String("ntsc") ? QStringLiteral("NTSC") : QStringLiteral("PAL");
    state.pictureClarity = clarityFor(options);
    state.discAspect = aspectFor(options);
    state.albumTitle = options.title.value_or(QString());
    state.albumSubtitle = options.subtitle.value_or(QString());
    state.pace = options.pace;
    // Without --format, the format already in the state is kept.
    if (!options.format.isEmpty()) state.outputFormat = options.format.toUpper();
    return std::nullopt;
}

// What the options given replace in a saved album. The sources they name were
// checked with checkInputs; the rules between options are checked here
// against what the album holds.
std::optional<Refusal> applyOptions(AlbumDocument& document, const MakeOptions& options) {
    // Tests the names recorded during parsing, so an option left at its default never overwrites
    // the album.
    const auto given = [&options](const char* name) { return options.given.contains(QLatin1String(name)); };
    if (given("--template")) document.templateFile = absolute(options.templateFile);
    if (given("--photos")) {
        document.photos.clear();
        for (const QString& photo : options.photos)
            document.photos.append({absolute(photo), CropRowFor(absolute(photo))});
    }
    if (given("--music")) {
        document.songs.clear();
        // Lyrics start empty and are filled by position in the block below.
        for (const QString& song : options.music) document.songs.append({absolute(song), QString()});
    }
    // Lyrics are reassigned whenever songs or lyrics are given. With three songs and one lyric
    // file, song 1 gets it and songs 2 and 3 get none; --music alone clears every song's lyrics.
    if (given("--music") || given("--lyrics")) {
        if (options.lyrics.size() > document.songs.size())
            return refuse(QStringLiteral("--lyrics 给了 %1 个歌词文件, 但相册只有 %2 首歌; 第 k 个歌词文件配第 k 首歌")
                              .arg(options.lyrics.size())
                              .arg(document.songs.size()),
                          kExitUsage);
        for (qsizetype k = 0; k < document.songs.size(); ++k)
            document.songs[k].lyrics = k < options.lyrics.size() ? absolute(options.lyrics[k]) : QString();
    }
    if (given("--sync")) document.syncMode = syncModeFor(options.sync);
    if (given("--pace")) document.pace = options.pace;
    // Checked after --sync and --music are both applied, against the album as it now stands.
    if (document.syncMode == SyncMusicLength && document.songs.isEmpty())
        return refuse(QStringLiteral("--sync \"music\" 要用 --music 给出歌曲"), kExitUsage);
    if (given("--format")) document.outputFormat = options.format.toUpper();
    if (given("--tv"))
        document.tvStandard = options.tv == QLatin1String("ntsc") ? QStringLiteral("NTSC") : QStringLiteral("PAL");
    if (given("--clarity") || given("--size")) document.pictureClarity = clarityFor(options);
    if (given("--aspect")) document.discAspect = aspectFor(options);
    if (given("--intro")) document.intro = absolute(options.intro);
    if (given("--outro")) {
        document.outro = absolute(options.outro);
        // A new outro resets both texts to the default verse before any given text is applied
        // below.
        document.outroText1 = document.outroText2 = DefaultOutroVerse();
    }
    // The outro may come from the file or from --outro; texts are refused only when neither
    // provides one.
    if ((options.outroText1 || options.outroText2) && document.outro.isEmpty())
        return refuse(QStringLiteral("--outro-text1 和 --outro-text2 要和 --outro (片尾模板) 一起用"), kExitUsage);
    if (options.outroText1) document.outroText1 = *options.outroText1;
    if (options.outroText2) document.outroText2 = *options.outroText2;
    if (options.title) document.title = *options.title;
    if (options.subtitle) document.subtitle = *options.subtitle;
    return std::nullopt;
}

// The production's movies, loaded once: their lengths set the album's
// length and the launch, and the production plays them.
struct ReadyAlbum {
    ProductionMovies movies;
    LaunchPlan plan;
};

Step<ReadyAlbum> prepareLaunch(AlbumState& state, const QString& syncMode, const CheckedInputs& checked) {
    // The movies are loaded once. Their frame counts set the sync mode and the launch, and they
    // are handed on to the production.
    auto movies = LoadProductionMovies(state);
    if (!movies) return refuse(QStringLiteral("模板不能用: %1").arg(movies.error()));
    const int effectsFrames = movies->effectsFrames();
    // ApplySyncMode has to run before CheckAlbumReady and PrepareLaunch, which work on the album's
    // length.
    if (const SyncModeChoice sync = ApplySyncMode(state, syncMode, effectsFrames); !sync.applied)
        return refuse(sync.message.isEmpty() ? QStringLiteral("--sync 不能用") : sync.message);
    if (const auto refusal = CheckAlbumReady(state)) return refuse(refusal->text);
    LaunchOutcome launch =
        PrepareLaunch(state, *checked.command, checked.outputPath, effectsFrames, movies->outroFrames());
    if (launch.refusal) {
        // Some refusals name the file already.
        const QString& text = launch.refusal->text;
        // The output path is added to the message only when the message does not already contain
        // it.
        return refuse(text.contains(checked.outputPath) ? text : text + u' ' + checked.outputPath);
    }
    return ReadyAlbum{std::move(*movies), std::move(launch.plan)};
}

// Runs the production headless with the progress bar; Ctrl-C stops it and
// keeps the shorter file, a termination signal cancels it.
int runProduction(AlbumState& state, ConversionLibrary& library, ReadyAlbum ready, const std::function<void()>& pump,
                  const std::function<bool()>& interrupted, FILE* output, FILE* errors) {
    // The bar goes to the error stream, so stdout carries only the final result line.
    ProgressBar bar(errors, ready.plan.progressMaximum);
    Production* running = nullptr;
    bool stopping = false;
    Production::Hooks hooks;
    // Runs pending events, then turns the first interrupt into one call: Cancel for a termination
    // signal, Stop for Ctrl-C. The stopping flag keeps it from being called again.
    hooks.pump = [&] {
        pump();
        if (running && !stopping && interrupted()) {
            stopping = true;
            if (terminateSignal) running->Cancel();
            else running->Stop();
        }
    };
    // The bar's line is ended first, so the lyric message starts on a line of its own.
    hooks.lyricProblem = [&](const QString& message) {
        bar.finish();
        printLine(errors, ProgramName + QStringLiteral(": ") + message);
    };
    hooks.progress = [&](long long captured, const QString& timeLeft) { bar.update(captured, timeLeft); };
    Production production(state, library, std::move(ready.plan), state.pictureClarity, hooks);
    // Set only after construction, so a pump during the constructor does not stop a production
    // that is not there yet.
    running = &production;
    const auto failWith = [errors](const QString& reason, int status) {
        printLine(errors, ProgramName + QStringLiteral(": ") + reason);
        return status;
    };
    if (pm::Status prepared = production.PrepareProduction(std::move(ready.movies)); !prepared)
        return failWith(production.message(), kExitFailed);
    // One pump before converting, so a signal already received is acted on before the conversion
    // starts.
    hooks.pump();
    production.FillSourceListsAndConvert();
    // The bar is filled only for a completed album, which may stop a frame or two short of the
    // planned maximum.
    if (production.ending() == Production::Ending::Completed) bar.complete();
    bar.finish();

    switch (production.ending()) {
    case Production::Ending::Completed:
        printLine(output, QStringLiteral("视频文件已做成: %1").arg(production.outputPath()));
        return kExitMade;
    case Production::Ending::Stopped:
        return failWith(QStringLiteral("制作已停止, 停止前做好的部分保存在 %1").arg(production.outputPath()),
                        kExitStopped);
    case Production::Ending::Failed:
    case Production::Ending::None:
        break;
    }
    // Failed or no ending: if a signal arrived, the status is stopped rather than failed.
    return failWith(production.message(), interrupted() ? kExitStopped : kExitFailed);
}

}  // namespace

int RunMakeCommand(const QStringList& arguments, ConversionLibrary& library, FILE* output, FILE* errors) {
    const auto failWith = [errors](const Refusal& refusal) {
        printLine(errors, ProgramName + QStringLiteral(": ") + refusal.reason);
        return refusal.status;
    };
    // --help is checked before parsing, so it works next to any other arguments and exits with
    // kExitMade.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        printLine(output, usageLine());
        return kExitMade;
    }
    auto parsed = ParseMakeOptions(arguments);
    // Parse errors point the user to --help and exit with the usage status.
    if (!parsed) return failWith(refuse(parsed.error() + QStringLiteral(" (用法见 --help)"), kExitUsage));
    const MakeOptions& options = *parsed;
    // The handlers are active from here until the command returns; parsing and --help run under
    // the old ones.
    SignalScope signalHandlers;
    const std::function<bool()> interrupted = [] { return interruptSignal != 0 || terminateSignal != 0; };

    // A saved album, with what the options replace; a bad file changes nothing.
    std::optional<AlbumDocument> document;
    // The saved album is loaded and changed only in memory, so a bad file or option leaves the
    // work folder untouched.
    if (!options.album.isEmpty()) {
        auto loaded = LoadAlbumFile(absolute(options.album));
        if (!loaded) return failWith(refuse(oneLine(loaded.error())));
        document = std::move(*loaded);
        if (auto refused = applyOptions(*document, options)) return failWith(*refused);
    }

    // The saved album's format stands in when neither --format nor the output's extension decides
    // it.
    Step<CheckedInputs> checked = checkInputs(options, document ? document->outputFormat : QString());
    if (auto* refused = std::get_if<Refusal>(&checked)) return failWith(*refused);
    const CheckedInputs& inputs = std::get<CheckedInputs>(checked);

    // Marks the album maker as running for the uninstaller; the work folder
    // itself is held by PrepareWorkFolder, which refuses a folder in use.
    pm::InstanceMarker marker(ProgramName);
    // Events are processed only when a Qt application object exists, so the command also runs
    // without one.
    const std::function<void()> pump = [] {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    };
    AlbumState state;
    // Preparing the work folder is the first step that changes anything on disk; everything
    // checked before it cost nothing.
    const StartupOutcome started = PrepareWorkFolder(state, pump);
    if (!started.ok) return failWith(refuse(oneLine(started.message)));

    // The option's mode is used for a new album. A rebuilt album uses the mode stored in it, read
    // after the rebuild.
    QString syncMode = syncModeFor(options.sync);
    if (document) {
        RebuildSteps steps;
        steps.pump = pump;
        steps.programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        const RebuildReport report = RebuildAlbum(state, *document, steps);
        if (!report.failure.isEmpty()) return failWith(refuse(oneLine(report.failure)));
        // What is gone is named, and the rest of the album is made.
        if (const QString told = report.message(); !told.isEmpty())
            printLine(errors, ProgramName + QStringLiteral(": ") + oneLine(told));
        syncMode = state.syncMode;
        // An album whose template or every photo is gone cannot be made.
        if (const auto refusal = CheckAlbumReady(state)) return failWith(refuse(refusal->text));
    } else {
        if (auto refused = buildAlbum(state, options, inputs, interrupted, errors)) return failWith(*refused);
        if (!options.saveAlbum.isEmpty()) {
            // The sync mode is stored in the state before it is saved, since ApplySyncMode does
            // not run on this path.
            state.syncMode = syncMode;
            if (pm::Status saved = SaveAlbumFile(inputs.outputPath, DocumentOfAlbum(state)); !saved)
                return failWith(refuse(saved.error()));
            printLine(output, QStringLiteral("相册文件已保存: %1").arg(inputs.outputPath));
            return kExitMade;
        }
    }

    // Building and rebuilding both arrive here, so the movies and the launch are prepared the same
    // way for both.
    Step<ReadyAlbum> ready = prepareLaunch(state, syncMode, inputs);
    if (auto* refused = std::get_if<Refusal>(&ready)) return failWith(*refused);
    return runProduction(state, library, std::move(std::get<ReadyAlbum>(ready)), pump, interrupted, output, errors);
}

}  // namespace album::production
