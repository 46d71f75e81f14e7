/*
 * Runs one photo import in a modal dialog: when the dialog is shown it sets up its label, and once
 * the event loop is running it calls album::ImportPhotos on the chosen files. While the import
 * runs, it mirrors each listed row and the rendered count, pumping events so the window stays
 * drawn, and keeps the problems found. A one-shot timer then removes two work files and accepts
 * the dialog. setFiles must come before the dialog is shown.
 */
#include "photos/photoimportwindow.h"

#include "photos/importphotos.h"
#include "shell/albumhost.h"
#include "shell/workfiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

TMainForm::TMainForm(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("正在导入照片,请稍后..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    suiProgressBar1 = new QProgressBar(this);
    suiProgressBar1->setObjectName(QStringLiteral("suiProgressBar1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Edit1 and Edit2 stay hidden and outside the layout, holding values only.
    Edit1->hide();
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->hide();
    layout->addWidget(Label1);
    layout->addWidget(suiProgressBar1);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    FormCreate();
}

void TMainForm::FormCreate() {
    Label1->hide();
    suiProgressBar1->hide();
}

void TMainForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
    // Deferred so the dialog is painted before the import runs.
    QTimer::singleShot(0, this, &TMainForm::FormActivate);
}

void TMainForm::FormShow() {
    Label1->setText(QStringLiteral("正在导入照片,可能会花一点时间,请耐心等待..."));
    Label1->show();
    suiProgressBar1->show();
    resize(525, 216);
}

void TMainForm::FormActivate() {
    album::AlbumState& state = host_.state();
    suiProgressBar1->setRange(0, int(files_.size()));
    suiProgressBar1->setValue(0);
    // Starts at the last existing row's index, -1 when the album has no photos.
    Edit2->setText(QString::number(state.photos.size() - 1));
    album::PhotoImportSteps steps;
    steps.pump = [] { QCoreApplication::processEvents(); };
    steps.listed = [this](int row, const QString& path) {
        Edit1->setText(path);
        Edit2->setText(QString::number(row));
        host_.ShowAlbumTables();
        host_.selectPhotoRow(0);
    };
    steps.rendered = [this](int done) {
        suiProgressBar1->setValue(done);
        QCoreApplication::processEvents();
    };
    problems_ =
        album::ImportPhotos(state, files_, host_.programFolder(), QApplication::palette().color(QPalette::Base), steps);
    Timer1->start();
}

void TMainForm::Timer1Timer() {
    // Stopped first so the cleanup and accept run only once.
    Timer1->stop();
    const QString workDir = host_.state().workDir;
    QFile::remove(workDir + album::workfiles::CropPhoto);
    QFile::remove(workDir + album::workfiles::PhotoBitmap);
    accept();
}
