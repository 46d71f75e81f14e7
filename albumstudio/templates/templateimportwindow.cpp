/*
 * Shows a modal progress dialog that runs one template import. Showing the dialog resets it and
 * then queues FormActivate, which starts Timer1 for the single import step and Timer2 for the
 * progress animation. Timer1Timer either refuses or installs the template and fills the preview
 * area. Every ending starts Timer3, which stops all timers and accepts the dialog.
 */
#include "templates/templateimportwindow.h"

#include "pm/message.h"
#include "preview/previewarea.h"
#include "shell/albumhost.h"
#include "shell/clock.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"
#include "templates/templateimport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("导入模板");
}

TForm14::TForm14(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("正在导入模板..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("正在导入模板,可能会花一点时间,请耐心等待..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    suiMemo1 = new QPlainTextEdit(this);
    suiMemo1->setObjectName(QStringLiteral("suiMemo1"));
    suiMemo1->setReadOnly(true);
    suiMemo1->setPlainText(
        QStringLiteral("本软件把您的照片和音乐制作成电子相册视频:\n"
                       "· 导入模板, 选择照片的动态效果;\n"
                       "· 导入照片和音乐, 可以为歌曲配上 LRC 歌词;\n"
                       "· 可以加入片头影片和带文字的片尾;\n"
                       "· 在主窗口中预览相册, 然后制作 AVI、VCD、SVCD、DVD 或 MPEG-4 视频."));
    suiProgressBar1 = new QProgressBar(this);
    suiProgressBar1->setObjectName(QStringLiteral("suiProgressBar1"));
    layout->addWidget(Label1);
    layout->addWidget(suiMemo1);
    layout->addWidget(suiProgressBar1);

    // Timers are parented to the dialog and not started; each fires 1 ms after start on its
    // handler.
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

// Stopping all three timers here means a Timer3 left from an earlier run cannot close this run
// early.
void TForm14::FormShow() {
    // A run ends by hiding the window, which already ends its modal loop; the
    // closing timer of that run must not close the next one.
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    resize(593, 296);
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        // Centres the frame on the screen's available area, after the resize so the new size is
        // used.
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
    // With range 0 to 2, the bar steps 1, 2, then resets to 0 and rises to 1, cycling 1, 2, 1, 2
    // while the import runs.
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
    // Hiding first removes the progress window before the message box appears. Both command sets
    // are then turned back on, since Timer1Timer turned them off.
    hide();
    pm::showMessage(host_.messageParent(), message, kCaption);
    host_.setCommandSet(album::CommandSet::TemplateImport, true);
    host_.setCommandSet(album::CommandSet::Production, true);
    Timer3->start();
}

void TForm14::Timer1Timer() {
    // Stopping at once makes the import run only once, even though the timer repeats every 1 ms.
    Timer1->stop();
    album::AlbumState& state = host_.state();
    if (album::IsTemplateInForce(state, templatePath_)) {
        hide();
        pm::showMessage(host_.messageParent(), album::kTemplateAlreadyImported, kCaption);
        Timer3->start();
        return;
    }
    // The command sets stay off during the import. The pump processes events but excludes user
    // input, so the bar animates while clicks are ignored.
    host_.setCommandSet(album::CommandSet::TemplateImport, false);
    host_.setCommandSet(album::CommandSet::Production, false);
    const album::TemplateImportOutcome outcome = album::ImportTemplate(
        state, templatePath_, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    if (!outcome.installed) {
        refuse(outcome.message);
        return;
    }
    // The preview area: the background video, then the effects movie, stopped.
    const bool withPhotos = !state.photos.isEmpty();
    PreviewArea& preview = host_.previewArea();
    preview.showTemplate(templatePath_, withPhotos);
    // Loads the copy that ImportTemplate just switched to, which names the file it wrote.
    preview.loadEffectsMovie(state.workDir + album::workfiles::effectsMovieCopy(state.effectsMovieCopy.toInt()));
    // The tables once the effects movie is in: what the main window shows of
    // the album (its length) counts the movie's frames.
    host_.ShowAlbumTables();

    // Without photos, the background video is shown and both command sets come back on. With
    // photos, this code leaves both command sets off and starts the preview.
    if (!withPhotos) {
        host_.setCommandSet(album::CommandSet::TemplateImport, true);
        host_.setCommandSet(album::CommandSet::Production, true);
        preview.ShowPreviewPanel(state);  // the background video
    } else {
        TShockwaveFlash* effects = preview.xiao_guo_Flash;
        effects->setFrameNum(effects->TotalFrames());
        // The album length shown is the effects movie's frame count converted to clock time.
        host_.showAlbumLength(album::FramesToClock(effects->TotalFrames()).joined());
        host_.setCommandSet(album::CommandSet::TemplateImport, false);
        preview.ShowPreviewPanel(state);  // the effects movie
        host_.RefreshAlbumLength();
        host_.StartPreview();
    }
    // Each ending, refused or installed, closes the dialog through Timer3.
    Timer3->start();
}
