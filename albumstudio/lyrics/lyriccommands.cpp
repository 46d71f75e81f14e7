// The main window's handler of the lyrics.

#include "lyrics/lyricwindows.h"
#include "shell/mainwindow.h"

void TForm1::suiButton31Click() {
    if (!windows_.Form15->prepareOpening()) return;
    windows_.Form15->exec();
}
