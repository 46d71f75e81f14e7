#pragma once
// Every window of the album maker, created once at start-up in a fixed order;
// they live until the program ends and are shown or hidden, never recreated.

#include <QList>

#include <memory>

class QWidget;
class TForm1;

class AlbumWindows {
public:
    AlbumWindows();
    ~AlbumWindows();

    TForm1* mainWindow() const { return main_.get(); }
    // Shows the main window; its start-up follows once it is on screen.
    void show();
    // Brings the window the user works in to the front: the open dialog, or
    // the main window (restored when minimised).
    void bringToFront();
    // All windows in creation order, the main window first.
    QList<QWidget*> windows() const { return windows_; }

private:
    std::unique_ptr<TForm1> main_;
    QList<QWidget*> windows_;
};
