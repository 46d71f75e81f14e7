#include "lyrics/lyricwindows.h"

#include "shell/albumhost.h"

TForm15::TForm15(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form15"));
    setWindowTitle(QStringLiteral("导入歌词"));
    setModal(true);
}

TForm16::TForm16(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form16"));
    setWindowTitle(QStringLiteral("调整歌词"));
    setModal(true);
}

