#pragma once
// Windows of the music and sync features: the music analysis progress (TForm4) and the sync mode dialog (TForm8).
// The windows are created once at start-up and carry their captions; their
// controls and handlers come with the features they serve.

#include <QDialog>

namespace album {
class AlbumHost;
}

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(album::AlbumHost& host);

private:
    album::AlbumHost& host_;
};

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(album::AlbumHost& host);

private:
    album::AlbumHost& host_;
};

