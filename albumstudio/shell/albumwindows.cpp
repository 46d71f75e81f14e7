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

AlbumWindows::AlbumWindows() : main_(std::make_unique<TForm1>()) {
    TForm1* main = main_.get();
    TForm1::OtherWindows other;
    // The other windows are children of the main window (which owns them) but
    // remain windows of their own.
    windows_ << main;
    windows_ << (other.Form3 = new TForm3(main));
    windows_ << new TForm4(main);
    windows_ << (other.Form5 = new TForm5(main));
    windows_ << (other.Form6 = new TForm6(main));
    windows_ << (other.Form7 = new TForm7(main));
    windows_ << (other.Form8 = new TForm8(main));
    windows_ << new TfrmMain(main);
    windows_ << (other.Form9 = new TForm9(main));
    windows_ << new TForm10(main);
    windows_ << (other.Form11 = new TForm11(main));
    windows_ << new TForm12(main);
    windows_ << (other.Form14 = new TForm14(main));
    windows_ << new TForm15(main);
    windows_ << new TForm16(main);
    windows_ << (other.MainForm = new TMainForm(main));
    windows_ << (other.Form17 = new TForm17(main));
    main->setOtherWindows(other);
}

AlbumWindows::~AlbumWindows() = default;
