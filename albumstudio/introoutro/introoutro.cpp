/*
 * Manages an album's intro and outro: the intro movie's length in frames, importing an outro
 * template into the work folder, reading and writing the outro's two text files, and choosing
 * which of two outro movie copies plays next. The import functions change AlbumState only once
 * their probe or read succeeded, and ImportOutro also waits for every file to be written; its one
 * exception is a template with a foreign marker. Files go through writeAllOrNothing, so a failure
 * leaves the earlier ones in place. Text is stored escaped with a "txt1="/"txt2=" prefix and CRLF
 * breaks, which ReadOutroText undoes. Each playback start advances its own toggle in AlbumState.
 */
#include "introoutro/introoutro.h"

#include "media/mediaprobe.h"
#include "pm/systemerror.h"
#include "shell/filenames.h"
#include "shell/jpeghelpers.h"
#include "shell/workfiles.h"
#include "templates/templateformat.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

namespace album {
namespace {

// Writes every file beside its target first ("<target>.part") and renames the
// parts into place only when all are written, so that a failure (a full disk,
// a folder that cannot be written) leaves the targets as they were. The parts
// written so far are erased and the error names the file that failed.
pm::Status writeAllOrNothing(const QList<std::pair<QString, QByteArray>>& files) {
    QStringList parts;
    const auto eraseParts = [&] {
        for (const QString& part : parts) QFile::remove(part);
    };
    for (const auto& [target, bytes] : files) {
        const QString part = target + QStringLiteral(".part");
        // Added before the open, so the part that fails is erased too.
        parts << part;
        QFile file(part);
        bool written =
            file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
        // The error text is taken before close; close can flush and fail on its own, and its error
        // replaces the text only when the writes had succeeded.
        QString why = pm::fileErrorText(file);
        file.close();
        if (written && file.error() != QFileDevice::NoError) why = pm::fileErrorText(file);
        written = written && file.error() == QFileDevice::NoError;
        if (!written) {
            eraseParts();
            return pm::makeError(QStringLiteral("无法写入 %1: %2").arg(target, why));
        }
    }
    // Renaming begins only after every part was written, so a write failure never touches a
    // target.
    for (qsizetype i = 0; i < files.size(); ++i) {
        std::error_code error;
        // std::filesystem::rename replaces an existing target.
        std::filesystem::rename(parts[i].toStdString(), files[i].first.toStdString(), error);
        if (error) {
            eraseParts();
            return pm::makeError(
                QStringLiteral("无法写入 %1: %2").arg(files[i].first, pm::systemErrorText(error.value())));
        }
    }
    return pm::Status::success();
}

// 2 selects the second file; any other value selects the first.
QString outroTextFile(int which) { return which == 2 ? workfiles::OutroText2 : workfiles::OutroText1; }
QString outroTextPrefix(int which) { return which == 2 ? QStringLiteral("txt2=") : QStringLiteral("txt1="); }

// The movie reads the text file as URL variables: "%" starts an escape, "&"
// ends the value and "+" stands for a blank. These three are escaped so that
// the movie shows what the user typed.
QString escapeForMovie(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // "50%+" becomes "50%25%2B"; all other characters, line breaks included, pass unchanged.
        if (c == u'%') out += QStringLiteral("%25");
        else if (c == u'&') out += QStringLiteral("%26");
        else if (c == u'+') out += QStringLiteral("%2B");
        else out += c;
    }
    return out;
}

QString unescapeFromMovie(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Near the end mid gives fewer than three characters, so no escape matches; "%2b" decodes
        // as well as "%2B".
        const QStringView escape = QStringView(text).mid(i, 3);
        if (escape.compare(QLatin1String("%25"), Qt::CaseInsensitive) == 0) out += u'%';
        else if (escape.compare(QLatin1String("%26"), Qt::CaseInsensitive) == 0) out += u'&';
        else if (escape.compare(QLatin1String("%2B"), Qt::CaseInsensitive) == 0) out += u'+';
        else {
            out += text[i];
            continue;
        }
        // Skips the rest of the escape so its output is not scanned again: "%2525" gives "%25",
        // not "%".
        i += 2;
    }
    return out;
}

QStringList linesOf(QString text) {
    // CRLF is replaced first so it counts as one break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n');
}

QByteArray outroTextBytes(int which, const QString& text) {
    // Text 1 "a&b\nc" is stored as "txt1=a%26b\r\nc\r\n" in UTF-8.
    return (outroTextPrefix(which) + escapeForMovie(linesOf(text).join(QStringLiteral("\r\n"))) +
            QStringLiteral("\r\n"))
        .toUtf8();
}

// Writes the outro picture as "pwwjj/pwtp.bmp" and converts it to
// "pwwjj/pwtp.jpg"; the error, if any, for the caller to report.
QString writeOutroPicture(const AlbumState& state, const QImage& lastFrame, const std::function<void()>& pump) {
    const QString bmp = state.workDir + workfiles::OutroStillBitmap;
    // A null frame and a failed save give the same message; no conversion is attempted then.
    if (lastFrame.isNull() || !lastFrame.save(bmp, "BMP")) return QStringLiteral("无法写入片尾背景 %1").arg(bmp);
    const pm::Status converted = ConvertBmpFileToJpeg(bmp, state.workDir + workfiles::OutroStillJpeg, pump);
    return converted ? QString() : converted.error();
}

}  // namespace

// ---- intro -----------------------------------------------------------------

pm::Result<double> WaitForDuration(const QString& path, const std::function<double()>& duration,
                                   const std::function<QString()>& error, const std::function<void()>& pump,
                                   int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const double seconds = duration();
        // A positive length is returned even if an error is also pending.
        if (seconds > 0) return seconds;
        const QString why = error ? error() : QString();
        if (!why.isEmpty()) return pm::makeError(QStringLiteral("无法打开 %1: %2").arg(path, why));
        if (clock.elapsed() >= timeoutMs)
            return pm::makeError(
                QStringLiteral("无法打开 %1: %2 秒内没有得到它的长度").arg(path).arg(timeoutMs / 1000.0));
        if (pump) pump();
        // The caller's pump keeps its events moving between the 1 ms polls.
        QThread::msleep(1);
    }
}

DurationProbe MediaFileProbe() {
    return [](const QString& path) -> pm::Result<double> {
        auto info = media::probeMedia(path);
        if (!info) return pm::makeError(QStringLiteral("无法打开 %1: %2").arg(path, info.error()));
        return info->duration;
    };
}

int FramesInSeconds(double seconds) {
    // Zero, negative and NaN lengths give no frames.
    if (!(seconds > 0)) return 0;
    // seconds / 0.04 as seconds * 25, with a margin for the binary fraction:
    // 3.0 s are 75 frames, not 74.
    const double frames = std::floor(seconds * 25.0 + 1e-6);
    // Lengths too large for int are clamped rather than overflowing the cast.
    return frames >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(frames);
}

pm::Result<int> MeasureIntro(AlbumState& state, const QString& path, const DurationProbe& probe) {
    auto seconds = probe(path);
    if (!seconds) return pm::makeError(seconds.error());
    // Unlike ImportIntro, the movie path in the state is left unchanged.
    state.introFrames = FramesInSeconds(*seconds);
    return state.introFrames;
}

IntroImport ImportIntro(AlbumState& state, const QString& path, const DurationProbe& probe) {
    IntroImport outcome;
    auto seconds = probe(path);
    if (!seconds) {
        // On a failed probe the state is left as it was.
        outcome.message = QStringLiteral("无法导入片头 \"%1\"。\n%2").arg(QFileInfo(path).fileName(), seconds.error());
        return outcome;
    }
    state.introFrames = FramesInSeconds(*seconds);
    state.introMovie = path;
    outcome.imported = true;
    outcome.name = NameWithoutExtension(QFileInfo(path).fileName());
    outcome.seconds = *seconds;
    return outcome;
}

void ClearIntro(AlbumState& state) {
    state.introMovie.clear();
    state.introFrames = 0;
}

// ---- outro -----------------------------------------------------------------

bool HasValidOutro(const AlbumState& state) { return state.outroMarker == templateformat::ExpectedOutroMarker(); }

OutroImport ImportOutro(AlbumState& state, const QString& path) {
    OutroImport outcome;
    const QString fileName = QFileInfo(path).fileName();
    auto info = templateformat::ReadOutroFile(path);
    if (!info) {
        outcome.message = QStringLiteral("无法导入片尾模板 \"%1\"。\n%2").arg(fileName, info.error());
        return outcome;
    }
    if (!info->valid()) {
        // Not ours: no outro from now on, in the dialog, preview and production.
        state.outroMarker = info->marker;
        state.outroMovie.clear();
        outcome.ending = OutroImport::Ending::Invalid;
        outcome.message = kOutroInvalid;
        return outcome;
    }
    auto movie = templateformat::ReadOutroMovie(path, *info);
    if (!movie) {
        outcome.message = QStringLiteral("无法导入片尾模板 \"%1\"。\n%2").arg(fileName, movie.error());
        return outcome;
    }
    const QString verse = DefaultOutroVerse();
    // Both movie copies get the same bytes and both text files are reset to the default verse, all
    // or none.
    const pm::Status written = writeAllOrNothing({
        {state.workDir + workfiles::outroMovieCopy(1), *movie},
        {state.workDir + workfiles::outroMovieCopy(2), *movie},
        {state.workDir + outroTextFile(1), outroTextBytes(1, verse)},
        {state.workDir + outroTextFile(2), outroTextBytes(2, verse)},
    });
    if (!written) {
        outcome.message =
            QStringLiteral("片尾模板 \"%1\" 没有导入: %2\n原来的片尾不变。").arg(fileName, written.error());
        return outcome;
    }
    // Reached only after every file was written, so a failure leaves the previous outro in the
    // state.
    state.outroMarker = info->marker;
    state.outroStartFrame = info->startFrame;
    state.outroFrameCount = info->frameCount;
    state.outroMovie = path;
    outcome.ending = OutroImport::Ending::Imported;
    // Advances the dialog's own toggle and returns the copy it should play.
    outcome.movie = NextOutroCopy(state.workDir, state.dialogOutroToggle);
    return outcome;
}

void ClearOutro(AlbumState& state) {
    state.outroMovie.clear();
    state.outroMarker.clear();
}

QString DefaultOutroVerse() { return QStringLiteral("时光匆匆，美好常留心间\n感谢相伴，我们后会有期"); }

pm::Status WriteOutroText(const QString& workDir, int which, const QString& text) {
    return writeAllOrNothing({{workDir + outroTextFile(which), outroTextBytes(which, text)}});
}

pm::Result<QString> ReadOutroText(const QString& workDir, int which) {
    const QString path = workDir + outroTextFile(which);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pm::makeError(QStringLiteral("无法读取 %1: %2").arg(path, pm::fileErrorText(file)));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QString text = QString::fromUtf8(bytes);
    // A file without the prefix is read as it stands.
    if (text.startsWith(outroTextPrefix(which))) text.remove(0, outroTextPrefix(which).size());
    QStringList lines = linesOf(text);
    // "a\r\nb\r\n" splits into "a", "b" and "" and reads back as "a\nb"; a one-line file keeps its
    // line even when empty.
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();  // the final line break
    return unescapeFromMovie(lines.join(u'\n'));
}

QString NextOutroCopy(const QString& workDir, int& toggle) {
    // The toggle flips before use, so consecutive calls with the same toggle alternate between the
    // two copies.
    toggle = workfiles::OtherMovieCopy(toggle);
    return workDir + workfiles::outroMovieCopy(toggle);
}

OutroStart StartOutroPlayback(AlbumState& state, const QImage& lastFrame, const std::function<void()>& pump) {
    OutroStart start;
    start.pictureError = writeOutroPicture(state, lastFrame, pump);
    // The bitmap is removed whether or not the conversion succeeded; BeginOutro leaves it in
    // place.
    QFile::remove(state.workDir + workfiles::OutroStillBitmap);
    // Without an outro movie the picture is still written, and the movie stays empty.
    if (!state.outroMovie.isEmpty()) start.movie = NextOutroCopy(state.workDir, state.previewOutroToggle);
    return start;
}

OutroStart BeginOutro(AlbumState& state, const QImage& lastFrame, const std::function<void()>& pump) {
    OutroStart start;
    start.pictureError = writeOutroPicture(state, lastFrame, pump);
    // Uses a toggle separate from the preview's and the dialog's, so each alternates on its own.
    if (!state.outroMovie.isEmpty()) start.movie = NextOutroCopy(state.workDir, state.outroMovieToggle);
    return start;
}

}  // namespace album
