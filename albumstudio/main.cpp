// The album maker: applies the skin, holds the single-instance marker that the
// uninstaller looks for, creates every window and shows the main window.
// With --make it makes an album from the command line instead, showing no
// window.

#include "pm/instance.h"
#include "pm/skin.h"
#include "production/commandline.h"
#include "shell/albumwindows.h"
#include "shell/startup.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>

namespace {

// The SWF engine draws text with Qt's fonts, which need a GUI application;
// the offscreen platform gives one without a display.
int makeFromCommandLine(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    album::production::KeepQtWarningsOffTheTerminal();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(album::ProgramName);
    return album::production::RunMakeCommand(QGuiApplication::arguments().mid(1),
                                             album::production::RealConversionLibrary(), stdout, stderr);
}

}  // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--make") == 0) return makeFromCommandLine(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(album::ProgramName);
    pm::applySkin(app);
    pm::InstanceMarker marker(album::ProgramName);
    AlbumWindows windows;
    // A second start finds the work folder held and asks this one to the front.
    marker.onShowRequest([&windows] { windows.bringToFront(); });
    windows.show();
    return app.exec();
}
