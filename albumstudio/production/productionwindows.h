#pragma once
// Windows of video production: the production window (TfrmMain), the TV standard dialog (TForm9), the finished dialog (TForm10) and the picture clarity dialog (TForm17).
// The windows are created once at start-up and carry their captions; their
// controls and handlers come with the features they serve.

#include <QDialog>

namespace album {
class AlbumHost;
}

class TfrmMain : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMain(album::AlbumHost& host);

private:
    album::AlbumHost& host_;
};

class TForm9 : public QDialog {
    Q_OBJECT
public:
    explicit TForm9(album::AlbumHost& host);

private:
    album::AlbumHost& host_;
};

class TForm10 : public QDialog {
    Q_OBJECT
public:
    explicit TForm10(album::AlbumHost& host);

private:
    album::AlbumHost& host_;
};

class TForm17 : public QDialog {
    Q_OBJECT
public:
    explicit TForm17(album::AlbumHost& host);

private:
    album::AlbumHost& host_;
};

