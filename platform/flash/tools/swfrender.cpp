// swfrender MOVIE --frames N [--size WxH] [--capture FRAME=FILE.png]...
//           [--trace FILE] [--fscommands FILE] [--var NAME=VALUE]...
//           [--quality low|high|best]

#include "swf/runner.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace {

// Exit code 2 marks bad arguments, kept apart from 1, which main returns for a failed run or a
// failed output write.
int usage(const QString& problem) {
    QTextStream err(stderr);
    if (!problem.isEmpty()) err << "swfrender: " << problem << "\n";
    err << "usage: swfrender MOVIE --frames N [--size WxH] [--capture FRAME=FILE.png]... [--trace FILE]\n"
           "                 [--fscommands FILE] [--var NAME=VALUE]... [--quality low|high|best]\n";
    return 2;
}

// Returns true only when every UTF-8 byte is written and flushed; an existing file is truncated
// first.
bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so the tool runs without a display; a platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    swf::RunOptions options;
    QString tracePath, fsPath;
    // A multimap lets one frame be saved to several files, and that frame is pushed to
    // captureFrames once per request.
    std::multimap<int, QString> captureFiles;
    bool haveFrames = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Consumes the next argument by advancing i; a missing value gives an empty string, which
        // fails the checks for --frames, --size, --capture and --quality, while an empty --trace
        // or --fscommands path just turns that output off.
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--frames")) {
            bool ok = false;
            options.frames = value().toInt(&ok);
            // Zero frames is accepted.
            if (!ok || options.frames < 0) return usage(QStringLiteral("--frames needs a number"));
            haveFrames = true;
        } else if (a == QLatin1String("--size")) {
            // Each side must be 1 to 8192, so "640x480" passes and "0x480" is rejected.
            const auto m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(value());
            if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(2).toInt() <= 0 ||
                m.captured(1).toInt() > 8192 || m.captured(2).toInt() > 8192)
                return usage(QStringLiteral("--size needs WIDTHxHEIGHT"));
            options.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        } else if (a == QLatin1String("--capture")) {
            const QString v = value();
            const qsizetype eq = v.indexOf(QLatin1Char('='));
            bool ok = false;
            // eq > 0 requires a frame number before '='. "5=out.png" captures frame 5 to out.png.
            // "=x.png" leaves ok false, and "5=" has nothing after '=', so both are rejected.
            const int frame = eq > 0 ? v.left(eq).toInt(&ok) : 0;
            if (!ok || frame < 1 || eq + 1 >= v.size()) return usage(QStringLiteral("--capture needs FRAME=FILE.png"));
            captureFiles.emplace(frame, v.mid(eq + 1));
            options.captureFrames.push_back(frame);
        } else if (a == QLatin1String("--trace")) {
            tracePath = value();
        } else if (a == QLatin1String("--fscommands")) {
            fsPath = value();
        } else if (a == QLatin1String("--var")) {
            const QString v = value();
            const qsizetype eq = v.indexOf(QLatin1Char('='));
            // The name must be non-empty; the value may be empty, as in "name=".
            if (eq <= 0) return usage(QStringLiteral("--var needs NAME=VALUE"));
            options.variables.emplace_back(v.left(eq), v.mid(eq + 1));
        } else if (a == QLatin1String("--quality")) {
            const QString q = value();
            if (q == QLatin1String("low")) options.quality = swf::Quality::Low;
            else if (q == QLatin1String("high")) options.quality = swf::Quality::High;
            else if (q == QLatin1String("best")) options.quality = swf::Quality::Best;
            else return usage(QStringLiteral("--quality is low, high or best"));
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("unknown option %1").arg(a));
        } else if (options.moviePath.isEmpty()) {
            options.moviePath = a;
        } else {
            return usage(QStringLiteral("more than one movie given"));
        }
    }
    // Both checks run after the loop, so options may come in any order around the movie path.
    if (options.moviePath.isEmpty()) return usage(QStringLiteral("no movie given"));
    if (!haveFrames) return usage(QStringLiteral("--frames is required"));

    auto result = swf::runMovie(options);
    if (!result) {
        QTextStream(stderr) << "swfrender: " << result.error() << "\n";
        return 1;
    }
    // A failed write sets exit status 1 but does not stop the remaining outputs from being
    // written.
    int status = 0;
    if (!tracePath.isEmpty() && !writeText(tracePath, result->trace)) {
        QTextStream(stderr) << "swfrender: cannot write " << tracePath << "\n";
        status = 1;
    }
    if (!fsPath.isEmpty()) {
        QString text;
        // Every command gets its own newline-terminated line; with no commands the file is written
        // empty.
        for (const QString& line : result->fsCommands) text += line + QLatin1Char('\n');
        if (!writeText(fsPath, text)) {
            QTextStream(stderr) << "swfrender: cannot write " << fsPath << "\n";
            status = 1;
        }
    }
    for (const auto& [frame, file] : captureFiles) {
        // The image is converted to non-premultiplied ARGB32 before it is saved as PNG.
        const QImage image = result->captures[frame].convertToFormat(QImage::Format_ARGB32);
        if (!image.save(file, "PNG")) {
            QTextStream(stderr) << "swfrender: cannot write " << file << "\n";
            status = 1;
        }
    }
    return status;
}
