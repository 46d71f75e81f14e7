// The album maker: applies the skin, holds the single-instance marker that the
// uninstaller looks for, creates every window and shows the main window.

#include "pm/instance.h"
#include "pm/skin.h"
#include "shell/albumwindows.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmaro2012"));
    pm::applySkin(app);
    pm::InstanceMarker marker(QStringLiteral("Pelmaro2012"));
    AlbumWindows windows;
    windows.show();
    return app.exec();
}
