// A full-size album made from the main window, in every output format: the
// real windows under the offscreen platform on the work folder the setup
// program laid out (run it first; full_albums.sh does), the template, photos
// and songs imported through the file choosers, the sync mode set to the
// music, and each output command clicked with its save chooser answered.
// The production and finished windows are answered as a person would. Each
// album is timed and decoded to its end by ffmpeg.
//
// Usage: bench_full_album_window TEMPLATE SECONDS PHOTO... -- SONG...
// Prints one line a format; exits non-zero when an album was not made whole.

#include "messagecatcher.h"
#include "music/musicwindows.h"
#include "production/productionwindows.h"
#include "shell/albumwindows.h"
#include "shell/filechooser.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// Answers the file choosers from a queue.
class QueuedChooser : public album::FileChooserBackend {
public:
    QList<QStringList> answers;
    std::optional<QStringList> choose(QWidget*, const album::FileRequest&) override {
        if (answers.isEmpty()) return std::nullopt;
        return answers.takeFirst();
    }
};

template <class Window>
Window* findWindow(AlbumWindows& windows) {
    for (QWidget* w : windows.windows())
        if (auto* found = qobject_cast<Window*>(w)) return found;
    return nullptr;
}

// Frames ffmpeg decodes from `file`, or -1 when it reports an error.
long long decodedFrames(const QString& file) {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                              "stream=nb_read_frames", "-of", "csv=p=0", file});
    if (!ffprobe.waitForFinished(-1) || ffprobe.exitCode() != 0) return -1;
    if (!ffprobe.readAllStandardError().trimmed().isEmpty()) return -1;
    bool ok = false;
    // A program stream lists its programs too: the first number is the stream's.
    const long long frames = ffprobe.readAllStandardOutput().split(',').first().trimmed().toLongLong(&ok);
    return ok ? frames : -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const int split = arguments.indexOf(QStringLiteral("--"));
    if (arguments.size() < 3 || split < 3) {
        std::fprintf(stderr, "usage: bench_full_album_window TEMPLATE SECONDS PHOTO... -- SONG...\n");
        return 2;
    }
    const QString templateFile = arguments[0];
    const int seconds = arguments[1].toInt();
    const QStringList photos = arguments.mid(2, split - 2);
    const QStringList songs = arguments.mid(split + 1);
    QTemporaryDir output;

    QueuedChooser chooser;
    album::setFileChooserBackend(&chooser);
    testing_support::MessageCatcher catcher;
    AlbumWindows windows;
    TForm1* main = windows.mainWindow();
    main->show();
    if (!testing_support::waitUntil([&] { return main->started(); }, 30000)) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    chooser.answers << QStringList{templateFile};
    main->suiButton7->click();
    chooser.answers << photos;
    main->suiButton4->click();
    chooser.answers << songs;
    main->suiButton10->click();
    testing_support::waitUntil([&] { return main->state().music.size() == songs.size(); }, 60000);
    main->suiButton11->click();
    if (auto* sync = findWindow<TForm8>(windows)) {
        sync->suiRadioButton3->click();
        sync->suiButton1->click();
    }
    std::printf("window: %lld photos, %lld songs, sync %s, album %.0f s of music (asked %d)\n",
                static_cast<long long>(main->state().photos.size()), static_cast<long long>(main->state().music.size()),
                qPrintable(main->state().syncMode), main->state().musicSeconds, seconds);

    // Answers the finished window once the production has ended.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* finished = findWindow<TForm10>(windows); finished && finished->isVisible())
            finished->suiButton1->click();
    });
    watcher.start();

    struct Format {
        const char* name;
        QPushButton* command;
        const char* extension;
    };
    const Format formats[] = {{"avi", main->suiButton2, ".avi"},
                              {"vcd", main->suiButton12, ".mpg"},
                              {"svcd", main->suiButton13, ".mpg"},
                              {"dvd", main->suiButton14, ".mpg"},
                              {"mp4", main->suiButton20, ".mp4"}};
    int failures = 0;
    std::printf("%-6s %9s %8s\n", "window", "seconds", "frames");
    for (const Format& format : formats) {
        const QString name = output.filePath(QStringLiteral("album-%1").arg(format.name));
        chooser.answers << QStringList{name};
        QElapsedTimer clock;
        clock.start();
        format.command->setEnabled(true);
        format.command->click();
        const double took = clock.nsecsElapsed() / 1e9;
        const QString made = name + format.extension;
        const long long frames = QFileInfo::exists(made) ? decodedFrames(made) : -1;
        std::printf("%-6s %9.1f %8lld\n", format.name, took, frames);
        std::fflush(stdout);
        if (frames < (seconds - 1) * 25LL) ++failures;
        QFile::remove(made);
    }
    for (const auto& message : catcher.messages()) std::printf("message: %s\n", qPrintable(message.text));
    album::setFileChooserBackend(nullptr);
    return failures == 0 ? 0 : 1;
}
