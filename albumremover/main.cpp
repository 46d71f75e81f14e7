// The uninstaller: applies the skin and shows its one window; the program ends
// when the window closes.

#include "pm/skin.h"
#include "removerwindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("albumremover"));
    pm::applySkin(app);
    remover::TForm1 window;
    window.show();
    return app.exec();
}
