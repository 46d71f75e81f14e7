#pragma once
// The album maker's main window.

#include "shell/albumstate.h"

#include <QWidget>

class QPushButton;
class QTimer;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    album::AlbumState& state() { return state_; }
    // True once the start-up sequence has run and found a usable work folder.
    bool started() const { return started_; }

    QPushButton* suiButton17 = nullptr;
    QTimer* Timer4 = nullptr;

public slots:
    void FormShow();
    void Timer4Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    album::AlbumState state_;
    bool shown_ = false;
    bool started_ = false;
};
