#pragma once
// Windows of the music and sync features: the music analysis progress (TForm4) and the sync mode dialog (TForm8).
// The windows are created once at start-up and carry their captions; their
// controls and handlers come with the features they serve.

#include <QDialog>

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
};

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget* parent = nullptr);
};

