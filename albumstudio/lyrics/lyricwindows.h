#pragma once
// Windows of the lyrics: the lyric import dialog (TForm15) and the lyric style dialog (TForm16).
// The windows are created once at start-up and carry their captions; their
// controls and handlers come with the features they serve.

#include <QDialog>

namespace album {
class AlbumHost;
}

class TForm15 : public QDialog {
    Q_OBJECT
public:
    explicit TForm15(album::AlbumHost& host);

private:
    album::AlbumHost& host_;
};

class TForm16 : public QDialog {
    Q_OBJECT
public:
    explicit TForm16(album::AlbumHost& host);

private:
    album::AlbumHost& host_;
};

