#pragma once
// Windows of the intro and outro: the intro and outro dialog (TForm11) and the outro text dialog (TForm12).
// The windows are created once at start-up and carry their captions; their
// controls and handlers come with the features they serve.

#include <QDialog>

namespace album {
class AlbumHost;
}

class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(album::AlbumHost& host);

private:
    album::AlbumHost& host_;
};

class TForm12 : public QDialog {
    Q_OBJECT
public:
    explicit TForm12(album::AlbumHost& host);

private:
    album::AlbumHost& host_;
};

