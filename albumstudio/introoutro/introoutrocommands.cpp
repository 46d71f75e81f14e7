// The main window's handlers of the intro and the outro.

#include "introoutro/introoutrowindows.h"
#include "shell/mainwindow.h"

#include <QLabel>

void TForm1::suiButton19Click() { windows_.Form11->exec(); }

void TForm1::showIntroLength(const QString& clock) {
    Label3->setText(clock);
    showAlbumSummary();
}

void TForm1::showOutroLength(const QString& clock) {
    Label6->setText(clock);
    showAlbumSummary();
}
