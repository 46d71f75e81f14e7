#include "photos/photoimportwindow.h"

#include "photos/photoimport.h"
#include "pm/message.h"
#include "shell/mainwindow.h"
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

TMainForm::TMainForm(TForm1* mainWindow) : QDialog(mainWindow), main_(mainWindow) {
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
    QTimer::singleShot(0, this, &TMainForm::FormActivate);
}

void TMainForm::FormShow() {
    Label1->setText(QStringLiteral("正在导入照片,可能会花一点时间,请耐心等待..."));
    Label1->show();
    suiProgressBar1->show();
    resize(525, 216);
}

void TMainForm::FormActivate() {
    album::AlbumState& state = main_->state();
    unreadable_.clear();
    suiProgressBar1->setRange(0, int(files_.size()));
    suiProgressBar1->setValue(0);
    Edit2->setText(QString::number(state.photos.size() - 1));
    for (const QString& chosen : files_) {
        QCoreApplication::processEvents();
        QString path = chosen;
        if (album::LiesInRootFolder(path)) path = album::RootPhotoCopy(TForm1::programFolder(), path);
        Edit1->setText(path);
        Edit2->setText(QString::number(Edit2->text().toInt() + 1));
        state.crops.append(album::CropRowFor(path));
        state.photos.append(album::PhotoRowFor(path));
        main_->ShowAlbumTables();
        main_->selectPhotoRow(0);
        renderingSource_ = chosen;
        NormalisePhoto();
        suiProgressBar1->setValue(suiProgressBar1->value() + 1);
    }
    QCoreApplication::processEvents();
    Timer1->start();
}

void TMainForm::NormalisePhoto() {
    const album::AlbumState& state = main_->state();
    const int n = Edit2->text().toInt() + 1;
    const album::NormaliseOutcome outcome =
        album::NormalisePhoto(state.workDir, Edit1->text(), n, QApplication::palette().color(QPalette::Base));
    if (!outcome.decoded || !outcome.written) unreadable_ << renderingSource_;
    QCoreApplication::processEvents();
}

void TMainForm::Timer1Timer() {
    Timer1->stop();
    const QString workDir = main_->state().workDir;
    QFile::remove(workDir + album::workfiles::CropPhoto);
    QFile::remove(workDir + album::workfiles::PhotoBitmap);
    accept();
}
