#include "production/productionwindows.h"

#include "shell/albumhost.h"

TfrmMain::TfrmMain(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("正在制作..."));
    setModal(true);
}

TForm9::TForm9(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("电视制式"));
    setModal(true);
}

TForm10::TForm10(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("制作完成"));
    setModal(true);
}

TForm17::TForm17(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form17"));
    setWindowTitle(QStringLiteral("画面清晰度"));
    setModal(true);
}

