#pragma once
// The preview over the whole screen: a window without a frame that shows
// what the preview area shows, redrawn every frame (0.04 s) and scaled to the
// screen keeping its aspect, on black. Esc or a double-click closes it; the
// preview keeps playing in the main window meanwhile.

#include <QImage>
#include <QPointer>
#include <QWidget>

class QScreen;
class QTimer;

class FullScreenPreview : public QWidget {
    Q_OBJECT
public:
    // `source` is the preview area's frame; `owner` the window it belongs to.
    FullScreenPreview(QWidget* source, QWidget* owner);

    // Shows the window over the whole of `screen` (the primary screen when
    // null) and starts following the preview.
    void showOver(QScreen* screen);
    // Where the preview's picture is drawn in the window.
    QRect pictureRect() const;
    // The preview's picture as last taken.
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void takePicture();

    QPointer<QWidget> source_;
    QTimer* timer_ = nullptr;
    QImage picture_;
};
