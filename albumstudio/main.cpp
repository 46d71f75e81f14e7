// The album maker: applies the skin, holds the single-instance marker that the
// uninstaller looks for, creates every window and shows the main window.
// Given any argument it is the command line instead (--make, --save-album,
// --album), showing no window: an option it does not know is refused there
// with a one-line reason and status 2, with or without a display.

#include "pm/instance.h"
#include "pm/skin.h"
#include "production/commandline.h"
#include "shell/albumwindows.h"
#include "shell/startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

// The SWF engine draws text with Qt's fonts, which need a GUI application;
// the offscreen platform gives one without a display.
int makeFromCommandLine(int argc, char* argv[]) {
    // A wrong command line is refused before any platform is started, so the
    // refusal is the same with or without a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!arguments.contains(QStringLiteral("--help")) && !arguments.contains(QStringLiteral("-h")) &&
        !album::production::ParseMakeOptions(arguments))
        return album::production::RunMakeCommand(arguments, album::production::RealConversionLibrary(), stdout, stderr);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    album::production::KeepQtWarningsOffTheTerminal();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(album::ProgramName);
    return album::production::RunMakeCommand(arguments, album::production::RealConversionLibrary(), stdout, stderr);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1) return makeFromCommandLine(argc, argv);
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
