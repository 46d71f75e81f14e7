#include "music/musicwindows.h"

#include "shell/albumhost.h"

TForm4::TForm4(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("正在分析音乐,请稍后..."));
    setModal(true);
}

TForm8::TForm8(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("同步效果"));
    setModal(true);
}

