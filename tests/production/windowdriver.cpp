// Drives the album maker's real windows in a process of its own, for the
// tests that need another run of the program than their own. It finds the
// controls by their object names and clicks them as a person would, answers
// the file choosers with the paths given and every message with its default
// button (printed to the standard error).
//
//   album_window_driver make ALBUM OUTPUT
//       opens ALBUM with "打开相册" and makes OUTPUT (VCD) with the VCD
//       command; status 0 once the video is made.
//   album_window_driver change PHOTO
//       imports PHOTO, waits until the recovery file holds the change, prints
//       "ready" and runs until it is killed.

#include "messagecatcher.h"
#include "shell/albumfile.h"
#include "shell/albumwindows.h"
#include "shell/filechooser.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

class Chooser : public album::FileChooserBackend {
public:
    QList<QStringList> answers;
    std::optional<QStringList> choose(QWidget*, const album::FileRequest&) override {
        if (answers.isEmpty()) return std::nullopt;
        return answers.takeFirst();
    }
};

QPushButton* button(QWidget* window, const char* name) {
    auto* found = window->findChild<QPushButton*>(QString::fromLatin1(name));
    if (!found) std::fprintf(stderr, "no control %s\n", name);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.size() < 2) return 2;

    testing_support::MessageCatcher catcher;
    Chooser chooser;
    album::setFileChooserBackend(&chooser);
    AlbumWindows windows;
    QWidget* main = windows.windows().first();  // the main window
    windows.show();
    // Start-up is done once the album's title is shown.
    if (!testing_support::waitUntil([&] { return main->windowTitle().contains(album::kUntitledAlbum); }, 20000)) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }

    // The windows a production opens are answered as they come.
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&windows] {
        for (QWidget* window : windows.windows())
            if (window->objectName() == QLatin1String("Form10") && window->isVisible())
                if (QPushButton* ok = button(window, "suiButton1")) ok->click();
    });
    watcher.start();

    int status = 1;
    if (arguments[0] == QLatin1String("make") && arguments.size() == 3) {
        chooser.answers << QStringList{arguments[1]};
        button(main, "OpenAlbumButton")->click();
        chooser.answers << QStringList{arguments[2]};
        QPushButton* vcd = button(main, "suiButton12");
        vcd->setEnabled(true);
        vcd->click();
        status = QFileInfo::exists(arguments[2]) ? 0 : 1;
    } else if (arguments[0] == QLatin1String("change")) {
        chooser.answers << QStringList{arguments[1]};
        button(main, "suiButton4")->click();
        if (testing_support::waitUntil([] { return album::HasRecoveryFile(); }, 10000)) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            return app.exec();
        }
    }
    for (const testing_support::ShownMessage& message : catcher.messages())
        std::fprintf(stderr, "message: %s\n", message.text.toLocal8Bit().constData());
    return status;
}
