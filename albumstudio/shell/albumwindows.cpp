#include "shell/albumwindows.h"

#include "introoutro/introoutrowindows.h"
#include "lyrics/lyricwindows.h"
#include "music/musicwindows.h"
#include "photos/cropeditor.h"
#include "photos/deletewindows.h"
#include "photos/photoimportwindow.h"
#include "production/productionwindows.h"
#include "shell/mainwindow.h"
#include "templates/templateimportwindow.h"

#include <QApplication>

// The one place where the windows are created: the main window first, then the
// others in their fixed order, each given the main window as its host. The
// main window's constructor runs this factory, so no window exists unwired.
AlbumWindows::AlbumWindows() {
    QList<QWidget*> others;
    main_ = std::make_unique<TForm1>([&others](album::AlbumHost& host) {
        FeatureWindows w;
        others << (w.Form3 = new TForm3(host));
        others << (w.Form4 = new TForm4(host));
        others << (w.Form5 = new TForm5(host));
        others << (w.Form6 = new TForm6(host));
        others << (w.Form7 = new TForm7(host));
        others << (w.Form8 = new TForm8(host));
        others << (w.frmMain = new TfrmMain(host));
        others << (w.Form9 = new TForm9(host));
        others << (w.Form10 = new TForm10(host));
        others << (w.Form11 = new TForm11(host));
        others << (w.Form12 = new TForm12(host));
        w.Form11->setTextDialog(w.Form12);
        others << (w.Form14 = new TForm14(host));
        others << (w.Form15 = new TForm15(host));
        others << (w.Form16 = new TForm16(host));
        w.Form15->setStyleDialog(w.Form16);
        others << (w.MainForm = new TMainForm(host));
        others << (w.Form17 = new TForm17(host));
        return w;
    });
    windows_ << main_.get() << others;
}

AlbumWindows::~AlbumWindows() = default;

void AlbumWindows::show() { main_->show(); }

void AlbumWindows::bringToFront() {
    if (main_->isMinimized()) main_->showNormal();
    QWidget* front = QApplication::activeModalWidget();
    if (!front) front = main_.get();
    front->raise();
    front->activateWindow();
}
