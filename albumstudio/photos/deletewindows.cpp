/*
 * Progress dialogs that carry out photo deletion. showEvent queues the subclass's FormActivate to
 * run once the dialog is up; that slot does the deletion while driving the shared progress bar,
 * then starts Timer1, whose timeout accepts the dialog and so ends the caller's exec about a
 * second later. TForm5 and TForm7 share deleteRow, which removes one row through DeletePhotoAt and
 * redraws the host's tables. TForm6 deletes the photo files and leaves clearing the tables to its
 * caller.
 */
#include "photos/deletewindows.h"

#include "photos/deletion.h"
#include "shell/albumhost.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

DeleteProgressWindow::DeleteProgressWindow(album::AlbumHost& host, const QString& objectName, const QString& caption)
    : QDialog(host.messageParent()), host_(host) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);
    resize(360, 60);
    auto* layout = new QVBoxLayout(this);
    suiProgressBar1 = new QProgressBar(this);
    suiProgressBar1->setObjectName(QStringLiteral("suiProgressBar1"));
    suiProgressBar1->setTextVisible(true);
    layout->addWidget(suiProgressBar1);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &DeleteProgressWindow::Timer1Timer);
}

void DeleteProgressWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Queued with zero delay so the deletion starts after the dialog is on screen and its event
    // loop is running, not inside the show itself.
    QTimer::singleShot(0, this, &DeleteProgressWindow::FormActivate);
}

void DeleteProgressWindow::Timer1Timer() {
    Timer1->stop();
    accept();
}

void DeleteProgressWindow::deleteRow(int row) {
    album::AlbumState& state = host_.state();
    // The range is the count before the removal. With 10 photos and row 2, DeletePhotoAt reports 1
    // after the removal, then 3 through 9 for the renames.
    suiProgressBar1->setRange(0, int(state.photos.size()));
    suiProgressBar1->setValue(0);
    album::DeletePhotoAt(state, row, [this](int position) {
        suiProgressBar1->setValue(position);
        // Pumping events lets the bar repaint between renames, which would otherwise freeze it
        // until the whole deletion ends.
        QCoreApplication::processEvents();
    });
    host_.ShowAlbumTables();
    Timer1->start();
}

TForm5::TForm5(album::AlbumHost& host)
    : DeleteProgressWindow(host, QStringLiteral("Form5"), QStringLiteral("正在删除照片,请稍后...")) {}

void TForm5::FormActivate() { deleteRow(host_.selectedPhotoRow()); }

TForm6::TForm6(album::AlbumHost& host)
    : DeleteProgressWindow(host, QStringLiteral("Form6"), QStringLiteral("正在删除,请稍后...")) {}

void TForm6::FormActivate() {
    const album::AlbumState& state = host_.state();
    suiProgressBar1->setRange(0, int(state.photos.size()));
    suiProgressBar1->setValue(0);
    // The reported value is ignored: each report of an album picture adds one step, so the bar
    // counts deleted album pictures against the photo count.
    album::DeleteAllPhotoFiles(state.workDir, [this](int) { suiProgressBar1->setValue(suiProgressBar1->value() + 1); });
    Timer1->start();
}

TForm7::TForm7(album::AlbumHost& host)
    : DeleteProgressWindow(host, QStringLiteral("Form7"), QStringLiteral("正在删除,请稍后...")) {}

void TForm7::FormActivate() { deleteRow(host_.state().deleteIndex); }
