#include "templates/templateimportwindow.h"

#include "media/mediaplayer.h"
#include "pm/message.h"
#include "shell/clock.h"
#include "shell/mainwindow.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"
#include "templates/dealphotos.h"
#include "templates/templateimport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("导入模板");
}

TForm14::TForm14(TForm1* mainWindow) : QDialog(mainWindow), main_(mainWindow) {
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("正在导入模板..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("正在导入模板,可能会花一点时间,请耐心等待..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    suiMemo1 = new QPlainTextEdit(this);
    suiMemo1->setObjectName(QStringLiteral("suiMemo1"));
    suiMemo1->setReadOnly(true);
    suiMemo1->setPlainText(QStringLiteral(
        "本软件把您的照片和音乐制作成电子相册视频:\n"
        "· 导入模板, 选择照片的动态效果;\n"
        "· 导入照片和音乐, 可以为歌曲配上 LRC 歌词;\n"
        "· 可以加入片头影片和带文字的片尾;\n"
        "· 在主窗口中预览相册, 然后制作 AVI、VCD、SVCD、DVD 或 MPEG-4 视频."));
    suiProgressBar1 = new QProgressBar(this);
    suiProgressBar1->setObjectName(QStringLiteral("suiProgressBar1"));
    layout->addWidget(Label1);
    layout->addWidget(suiMemo1);
    layout->addWidget(suiProgressBar1);

    auto makeTimer = [this](const char* name, void (TForm14::*handler)()) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(1);
        connect(timer, &QTimer::timeout, this, handler);
        return timer;
    };
    Timer1 = makeTimer("Timer1", &TForm14::Timer1Timer);
    Timer2 = makeTimer("Timer2", &TForm14::Timer2Timer);
    Timer3 = makeTimer("Timer3", &TForm14::Timer3Timer);
}

void TForm14::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
    // Activation follows the show once the window is on screen.
    QTimer::singleShot(0, this, &TForm14::FormActivate);
}

void TForm14::FormShow() {
    // A run ends by hiding the window, which already ends its modal loop; the
    // closing timer of that run must not close the next one.
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    resize(593, 296);
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm14::FormActivate() {
    suiProgressBar1->setRange(0, 2);
    suiProgressBar1->setValue(0);
    Timer1->start();
    Timer2->start();
}

void TForm14::Timer2Timer() {
    if (suiProgressBar1->value() == suiProgressBar1->maximum()) suiProgressBar1->setValue(0);
    suiProgressBar1->setValue(suiProgressBar1->value() + 1);
}

void TForm14::Timer3Timer() {
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    accept();
}

void TForm14::refuse(const QString& message) {
    hide();
    pm::showMessage(main_, message, kCaption);
    main_->SetTemplateImportCommandSet(true);
    main_->SetProductionCommands(true);
    Timer3->start();
}

void TForm14::Timer1Timer() {
    Timer1->stop();
    album::AlbumState& state = main_->state();
    if (templatePath_ == state.templateFile) {
        hide();
        pm::showMessage(main_, QStringLiteral("模板已经导入."), kCaption);
        Timer3->start();
        return;
    }
    main_->SetTemplateImportCommandSet(false);
    main_->SetProductionCommands(false);
    state.tvStandard = album::NormaliseTvStandard(state.tvStandard);

    // The whole template is checked before the album changes: a file that is
    // too short, not ours, or whose numbers, groups or movie range are unusable
    // is refused like an invalid template, and an earlier template stays.
    auto loaded = album::LoadTemplate(templatePath_);
    if (!loaded) {
        refuse(QStringLiteral("导入的模板不是有效的,请导入本软件支持的模板!"));
        return;
    }
    const pm::Status installed = album::InstallTemplate(state, *loaded);
    if (!installed) {
        refuse(QStringLiteral("模板导入失败: %1").arg(installed.error()));
        return;
    }
    main_->ShowAlbumTables();

    state.photoCursor = 0;
    album::DealPhotos(state);

    // The preview area: the background video, then the effects movie, stopped.
    const QSize area = main_->suiGroupBox2->size();
    TWindowsMediaPlayer* background = main_->WindowsMediaPlayer1;
    background->setGeometry(QRect(QPoint(0, 0), area));
    background->setURL(templatePath_);
    if (state.photos.isEmpty()) background->play();
    else background->stop();
    main_->ScrollBox9->placeAt(QPoint(0, 0));
    TShockwaveFlash* effects = main_->xiao_guo_Flash;
    effects->setGeometry(QRect(QPoint(0, 0), area));
    main_->ScrollBox10->placeAt(QPoint(0, 0));
    state.effectsMovieCopy = album::FlipEffectsMovieCopy(state.effectsMovieCopy);
    effects->setMovie(state.workDir + album::workfiles::effectsMovieCopy(state.effectsMovieCopy.toInt()));
    effects->Stop();

    if (state.photos.isEmpty()) {
        main_->SetTemplateImportCommandSet(true);
        main_->SetProductionCommands(true);
        main_->ShowPreviewPanel();  // the background video
    } else {
        effects->setFrameNum(effects->TotalFrames());
        main_->Label2->setText(album::FramesToClock(effects->TotalFrames()).joined());
        main_->SetTemplateImportCommandSet(false);
        main_->ShowPreviewPanel();  // the effects movie
        main_->RefreshAlbumLength();
        main_->suiButton1Click();
    }
    Timer3->start();
}
