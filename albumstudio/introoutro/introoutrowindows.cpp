#include "introoutro/introoutrowindows.h"

#include "shell/albumhost.h"

TForm11::TForm11(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("片头片尾"));
    setModal(true);
}

TForm12::TForm12(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("修改内容"));
    setModal(true);
}

