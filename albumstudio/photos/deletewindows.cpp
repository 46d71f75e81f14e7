#include "photos/deletewindows.h"

#include "photos/deletion.h"
#include "shell/mainwindow.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

DeleteProgressWindow::DeleteProgressWindow(TForm1* mainWindow, const QString& objectName, const QString& caption)
    : QDialog(mainWindow), main_(mainWindow) {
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
    QTimer::singleShot(0, this, &DeleteProgressWindow::FormActivate);
}

void DeleteProgressWindow::Timer1Timer() {
    Timer1->stop();
    accept();
}

void DeleteProgressWindow::deleteRow(int row) {
    album::AlbumState& state = main_->state();
    suiProgressBar1->setRange(0, int(state.photos.size()));
    suiProgressBar1->setValue(0);
    album::DeletePhotoAt(state, row, [this](int position) {
        suiProgressBar1->setValue(position);
        QCoreApplication::processEvents();
    });
    main_->ShowAlbumTables();
    Timer1->start();
}

TForm5::TForm5(TForm1* mainWindow)
    : DeleteProgressWindow(mainWindow, QStringLiteral("Form5"), QStringLiteral("正在删除照片,请稍后...")) {}

void TForm5::FormActivate() { deleteRow(main_->selectedPhotoRow()); }

TForm6::TForm6(TForm1* mainWindow)
    : DeleteProgressWindow(mainWindow, QStringLiteral("Form6"), QStringLiteral("正在删除,请稍后...")) {}

void TForm6::FormActivate() {
    const album::AlbumState& state = main_->state();
    suiProgressBar1->setRange(0, int(state.photos.size()));
    suiProgressBar1->setValue(0);
    album::DeleteAllPhotoFiles(state.workDir, [this](int) {
        suiProgressBar1->setValue(suiProgressBar1->value() + 1);
    });
    Timer1->start();
}

TForm7::TForm7(TForm1* mainWindow)
    : DeleteProgressWindow(mainWindow, QStringLiteral("Form7"), QStringLiteral("正在删除,请稍后...")) {}

void TForm7::FormActivate() { deleteRow(main_->state().deleteIndex); }
