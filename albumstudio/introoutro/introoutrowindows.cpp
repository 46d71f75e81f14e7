/*
 * Builds and drives the intro and outro dialog (TForm11) and the outro text dialog (TForm12). An
 * intro is first opened in the dialog's own player and then measured by ImportIntro through the
 * main window's intro player, so both players hold it. A 1 ms timer copies the player's length and
 * position into the labels and the main window. The outro page stacks two movies in one rectangle
 * and shows one according to HasValidOutro. Closing runs FormCloseQuery once per showing: it
 * re-measures the intro, hands the preview the next outro copy, then stops everything. TForm12
 * fills its memos from the outro texts when opened, writes them back on close and signals TForm11
 * to replay the outro.
 */
#include "introoutro/introoutrowindows.h"

#include "introoutro/introoutro.h"
#include "media/mediaplayer.h"
#include "pm/message.h"
#include "preview/previewarea.h"
#include "shell/albumhost.h"
#include "shell/clock.h"
#include "shell/panels.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

using album::makeButton;

namespace {

using album::makeNamed;

// kZeroClock fits the dialog's "MM:SS" labels; kNoLength fits the main window, which Timer1Timer
// feeds "00:" plus the dialog's length, e.g. "01:23" becomes "00:01:23".
const QString kZeroClock = QStringLiteral("00:00");
const QString kNoLength = QStringLiteral("00:00:00");

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& bounds) {
    // A null name gives an unnamed caption label; only labels the code reads later get an object
    // name.
    auto* label = name ? makeNamed<QLabel>(parent, name) : new QLabel(parent);
    label->setText(text);
    label->setGeometry(bounds);
    return label;
}

// Gives `player` the file and waits for its duration, processing window events
// meanwhile; the wait ends on the player's error or after the bound.
pm::Result<double> openAndWait(TWindowsMediaPlayer* player, const QString& path) {
    // The URL must be set before the wait, because the wait polls this player's current media for
    // a non-zero duration.
    player->setURL(path);
    // Each pump call processes events for at most 20 ms, so the player can deliver its duration or
    // error while this call keeps the caller blocked.
    return album::WaitForDuration(
        path, [player] { return player->currentMedia().duration; }, [player] { return player->errorString(); },
        [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
}

// Measures with the main window's intro player, silenced meanwhile; the
// player is left stopped at the start of the file.
album::DurationProbe introPlayerProbe(TWindowsMediaPlayer* player) {
    // The probe keeps the raw player pointer, so the player must outlive it; it stops before
    // unmuting so the main window's player never sounds while it is measuring.
    return [player](const QString& path) {
        player->setMute(true);
        auto seconds = openAndWait(player, path);
        player->stop();
        player->setMute(false);
        return seconds;
    };
}

}  // namespace

// ---- TForm11 -----------------------------------------------------------------

TForm11::TForm11(album::AlbumHost& host)
    : QDialog(host.messageParent()),
      OpenDialog1(QStringLiteral("选择片头文件(mpg)|*.mpg")),
      OpenDialog2(QStringLiteral("选择片尾文件(mpg)|*.mpg")),
      host_(host) {
    setObjectName(QStringLiteral("Form11"));
    OpenDialog1.setKind(album::FileKind::Intro);
    OpenDialog2.setKind(album::FileKind::Outro);
    setWindowTitle(QStringLiteral("片头片尾"));
    setModal(true);
    setFixedSize(392, 420);

    suiPageControl1 = makeNamed<QTabWidget>(this, "suiPageControl1");
    suiPageControl1->setGeometry(4, 4, 384, 412);
    introPage = new QWidget;
    introPage->setObjectName(QStringLiteral("introPage"));
    outroPage = new QWidget;
    outroPage->setObjectName(QStringLiteral("outroPage"));
    suiPageControl1->addTab(introPage, QStringLiteral("     片头设置     "));
    suiPageControl1->addTab(outroPage, QStringLiteral("     片尾设置     "));
    titlePage = new QWidget;
    titlePage->setObjectName(QStringLiteral("titlePage"));
    suiPageControl1->addTab(titlePage, QStringLiteral("     相册标题     "));
    makeLabel(titlePage, nullptr, QStringLiteral("相册标题 (可以分行):"), {14, 10, 352, 18});
    TitleMemo = makeNamed<QPlainTextEdit>(titlePage, "TitleMemo");
    TitleMemo->setGeometry(14, 30, 352, 90);
    makeLabel(titlePage, nullptr, QStringLiteral("第二行文字 (可以分行):"), {14, 130, 352, 18});
    SubtitleMemo = makeNamed<QPlainTextEdit>(titlePage, "SubtitleMemo");
    SubtitleMemo->setGeometry(14, 150, 352, 90);
    makeLabel(titlePage, nullptr,
              QStringLiteral(
                  "标题在相册开头的几张照片上显示; 没有片尾时, 相册最后几秒显示标题卡片。两项都空着就不显示标题。"),
              {14, 250, 352, 54})
        ->setWordWrap(true);
    // Both title memos write the album state on every change; FormShow blocks these signals while
    // it loads them, so loading does not write back.
    connect(TitleMemo, &QPlainTextEdit::textChanged, this,
            [this] { host_.state().albumTitle = TitleMemo->toPlainText(); });
    connect(SubtitleMemo, &QPlainTextEdit::textChanged, this,
            [this] { host_.state().albumSubtitle = SubtitleMemo->toPlainText(); });

    WindowsMediaPlayer1 = makeNamed<TWindowsMediaPlayer>(introPage, "WindowsMediaPlayer1");
    WindowsMediaPlayer1->setGeometry(14, 6, 352, 288);
    WindowsMediaPlayer1->setUiMode(QStringLiteral("none"));
    WindowsMediaPlayer1->setVolume(50);
    makeLabel(introPage, nullptr, QStringLiteral("片头名称:"), {14, 300, 60, 18});
    Label2 = makeLabel(introPage, "Label2", QString(), {76, 300, 290, 18});
    makeLabel(introPage, nullptr, QStringLiteral("片头时间:"), {14, 320, 60, 18});
    Label4 = makeLabel(introPage, "Label4", kZeroClock, {76, 320, 40, 18});
    makeLabel(introPage, nullptr, QStringLiteral("/"), {118, 320, 8, 18});
    Label5 = makeLabel(introPage, "Label5", kZeroClock, {128, 320, 40, 18});
    suiButton1 = makeButton(introPage, "suiButton1", QStringLiteral("导入片头"), {14, 346, 60, 25});
    suiButton5 = makeButton(introPage, "suiButton5", QStringLiteral("清除片头"), {76, 346, 60, 25});
    suiButton2 = makeButton(introPage, "suiButton2", QStringLiteral("播放"), {138, 346, 55, 25});
    suiButton3 = makeButton(introPage, "suiButton3", QStringLiteral("暂停"), {195, 346, 55, 25});
    suiButton4 = makeButton(introPage, "suiButton4", QStringLiteral("停止"), {252, 346, 55, 25});
    suiButton6 = makeButton(introPage, "suiButton6", QStringLiteral("退出"), {309, 346, 57, 25});

    ShockwaveFlash1 = makeNamed<TShockwaveFlash>(outroPage, "ShockwaveFlash1");
    ShockwaveFlash2 = makeNamed<TShockwaveFlash>(outroPage, "ShockwaveFlash2");
    for (TShockwaveFlash* movie : {ShockwaveFlash1, ShockwaveFlash2}) movie->setGeometry(14, 6, 352, 288);
    // Both movies share one rectangle, so only one may be visible; the no-outro movie is the one
    // shown until FormShow decides.
    ShockwaveFlash1->hide();
    suiButton7 = makeButton(outroPage, "suiButton7", QStringLiteral("导入片尾"), {14, 310, 84, 25});
    suiButton8 = makeButton(outroPage, "suiButton8", QStringLiteral("清除片尾"), {102, 310, 84, 25});
    suiButton13 = makeButton(outroPage, "suiButton13", QStringLiteral("修改内容"), {190, 310, 84, 25});
    suiButton9 = makeButton(outroPage, "suiButton9", QStringLiteral("播放"), {14, 346, 84, 25});
    suiButton10 = makeButton(outroPage, "suiButton10", QStringLiteral("暂停"), {102, 346, 84, 25});
    suiButton11 = makeButton(outroPage, "suiButton11", QStringLiteral("停止"), {190, 346, 84, 25});
    suiButton12 = makeButton(outroPage, "suiButton12", QStringLiteral("退出"), {278, 346, 88, 25});

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // With a 1 ms interval the timer fires as often as the event loop allows; Timer1Timer stops it
    // once the position reaches the length.
    Timer1->setInterval(1);

    // Each button is paired with its handler and connected in the loop below.
    const std::pair<QPushButton*, void (TForm11::*)()> handlers[] = {
        {suiButton1, &TForm11::suiButton1Click},   {suiButton5, &TForm11::suiButton5Click},
        {suiButton2, &TForm11::suiButton2Click},   {suiButton3, &TForm11::suiButton3Click},
        {suiButton4, &TForm11::suiButton4Click},   {suiButton6, &TForm11::suiButton6Click},
        {suiButton7, &TForm11::suiButton7Click},   {suiButton8, &TForm11::suiButton8Click},
        {suiButton13, &TForm11::suiButton13Click}, {suiButton9, &TForm11::suiButton9Click},
        {suiButton10, &TForm11::suiButton10Click}, {suiButton11, &TForm11::suiButton11Click},
        {suiButton12, &TForm11::suiButton12Click},
    };
    for (const auto& [button, handler] : handlers) connect(button, &QPushButton::clicked, this, handler);
    connect(Timer1, &QTimer::timeout, this, &TForm11::Timer1Timer);
    // Bringing the outro page forward pauses the intro; any other page stops the outro movie.
    connect(suiPageControl1, &QTabWidget::currentChanged, this, &TForm11::suiPageControl1Click);
}

void TForm11::setTextDialog(TForm12* form12) {
    form12_ = form12;
    // UniqueConnection keeps a repeated call with the same dialog from connecting twice, which
    // would replay the outro twice per save.
    connect(form12, &TForm12::textsSaved, this, &TForm11::outroTextsSaved, Qt::UniqueConnection);
}

QList<QPushButton*> TForm11::introButtons() const {
    // The import button is not in this list; importIntroFile switches it separately.
    return {suiButton5, suiButton2, suiButton3, suiButton4, suiButton6};
}

void TForm11::setIntroButtonsEnabled(bool enabled) {
    for (QPushButton* button : introButtons()) button->setEnabled(enabled);
}

void TForm11::showNoOutro() {
    // The outro movie is also stopped, so a hidden outro does not keep playing.
    ShockwaveFlash2->show();
    ShockwaveFlash1->hide();
    ShockwaveFlash1->Stop();
}

void TForm11::showOutro() {
    ShockwaveFlash1->show();
    ShockwaveFlash2->hide();
}

void TForm11::stopEverything() {
    Timer1->stop();
    WindowsMediaPlayer1->stop();
    host_.previewArea().WindowsMediaPlayer3->stop();
    ShockwaveFlash1->Stop();
    ShockwaveFlash2->Stop();
}

void TForm11::restoreIntroPlayers() {
    // A copy, because ImportIntro may change the state's introMovie while the players are being
    // reset.
    const QString intro = host_.state().introMovie;
    TWindowsMediaPlayer* mainPlayer = host_.previewArea().WindowsMediaPlayer3;
    if (intro.isEmpty()) {
        WindowsMediaPlayer1->stop();
        mainPlayer->stop();
        return;
    }
    // Loading and then stopping leaves each player at the start of the intro; the main player
    // stays muted while it loads.
    WindowsMediaPlayer1->setURL(intro);
    WindowsMediaPlayer1->stop();
    mainPlayer->setMute(true);
    mainPlayer->setURL(intro);
    mainPlayer->stop();
    mainPlayer->setMute(false);
}

void TForm11::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Reset on each showing, so done runs the close step once per showing.
    closing_ = false;
    FormShow();
}

void TForm11::FormShow() {
    album::AlbumState& state = host_.state();
    for (const auto& [memo, text] :
         {std::pair{TitleMemo, &state.albumTitle}, std::pair{SubtitleMemo, &state.albumSubtitle}}) {
        // Comparing first avoids setPlainText when nothing changed, since it would reset the
        // memo's cursor and undo history.
        const QSignalBlocker quiet(memo);
        if (memo->toPlainText() != *text) memo->setPlainText(*text);
    }
    // Each showing restarts the dialog's copy toggle at 1; ImportOutro flips it to choose the copy
    // it loads.
    state.dialogOutroToggle = 1;
    // The no-outro movie always comes from the work folder, whether or not an outro is valid.
    ShockwaveFlash2->setMovie(state.workDir + album::workfiles::NoOutroMovie);
    if (!album::HasValidOutro(state)) {
        showNoOutro();
        return;
    }
    showOutro();
    // The outro is shown stopped on its last frame, e.g. frame 249 of 250.
    ShockwaveFlash1->setFrameNum(state.outroFrameCount - 1);
    ShockwaveFlash1->Stop();
}

void TForm11::suiButton1Click() {
    OpenDialog1.FileName.clear();
    // A cancelled chooser returns here and changes nothing.
    if (!OpenDialog1.Execute(this)) return;
    importIntroFile(OpenDialog1.FileName);
}

void TForm11::importIntroFile(const QString& path) {
    album::AlbumState& state = host_.state();

    // The buttons stay off while the players open the file, so that the intro
    // cannot be changed or played during the wait.
    setIntroButtonsEnabled(false);
    suiButton1->setEnabled(false);
    // Both the player's error and ImportIntro's refusal end in a message; ImportIntro is only
    // reached once the dialog's player has opened the file.
    auto opened = openAndWait(WindowsMediaPlayer1, path);
    album::IntroImport imported;
    // The import measures through the main window's intro player, leaving it holding the new
    // intro, while the dialog's player already holds it for Play.
    if (opened) imported = album::ImportIntro(state, path, introPlayerProbe(host_.previewArea().WindowsMediaPlayer3));
    else imported.message = QStringLiteral("无法导入片头 \"%1\"。\n%2").arg(QFileInfo(path).fileName(), opened.error());
    setIntroButtonsEnabled(true);
    suiButton1->setEnabled(true);
    // Both players were given the refused file, so both go back to the intro in force, or stop
    // when there is none.
    if (!imported.imported) {
        restoreIntroPlayers();
        pm::showMessage(this, imported.message, album::kIntroCaption);
        return;
    }
    // The timer fills the length label and the main window's intro length; the position starts at
    // 00:00.
    Timer1->start();
    Label2->setText(imported.name);
    Label5->setText(kZeroClock);
}

void TForm11::Timer1Timer() {
    Label4->setText(WindowsMediaPlayer1->currentMedia().durationString);
    Label5->setText(WindowsMediaPlayer1->currentPositionString());
    host_.showIntroLength(QStringLiteral("00:") + Label4->text());
    // Equal strings mean playback reached the end, e.g. "00:42" of "00:42"; the timer then stops.
    if (Label5->text() == Label4->text()) {
        Timer1->stop();
        Label5->setText(Label4->text());
    }
}

void TForm11::suiButton2Click() {
    // Play, pause and stop do nothing while no intro is set.
    if (host_.state().introMovie.isEmpty()) return;
    WindowsMediaPlayer1->play();
    Timer1->start();
}

void TForm11::suiButton3Click() {
    if (host_.state().introMovie.isEmpty()) return;
    WindowsMediaPlayer1->pause();
    Timer1->stop();
}

void TForm11::suiButton4Click() {
    if (host_.state().introMovie.isEmpty()) return;
    WindowsMediaPlayer1->stop();
    // The timer stops too, so the position label would otherwise keep its last value.
    Label5->setText(kZeroClock);
    Timer1->stop();
}

void TForm11::suiButton5Click() {
    Timer1->stop();
    WindowsMediaPlayer1->stop();
    album::ClearIntro(host_.state());
    Label2->clear();
    Label4->setText(kZeroClock);
    Label5->setText(kZeroClock);
    // The main window's intro length goes back to "00:00:00" as well.
    host_.showIntroLength(kNoLength);
}

void TForm11::suiButton6Click() { close(); }
void TForm11::suiButton12Click() { close(); }

void TForm11::suiPageControl1Click() {
    if (suiPageControl1->currentWidget() == outroPage) WindowsMediaPlayer1->pause();
    else ShockwaveFlash1->Stop();
}

void TForm11::suiButton7Click() {
    OpenDialog2.FileName.clear();
    if (!OpenDialog2.Execute(this)) return;
    album::AlbumState& state = host_.state();
    // Invalid has already cleared OutroMovie, so the dialog and the main window show no outro;
    // Failed changes nothing, so the display stays as it was.
    const album::OutroImport imported = album::ImportOutro(state, OpenDialog2.FileName);
    switch (imported.ending) {
    case album::OutroImport::Ending::Invalid:
        showNoOutro();
        host_.showOutroLength(kNoLength);
        pm::showMessage(this, imported.message, album::kOutroCaption);
        return;
    case album::OutroImport::Ending::Failed:
        pm::showMessage(this, imported.message, album::kOutroCaption);
        return;
    case album::OutroImport::Ending::Imported:
        break;
    }
    // Loads the copy ImportOutro chose, starting from the trailer's start frame, and shows its
    // length as a clock worked out from its total frames.
    ShockwaveFlash1->setMovie(imported.movie);
    ShockwaveFlash1->setFrameNum(state.outroStartFrame);
    ShockwaveFlash1->Play();
    showOutro();
    host_.showOutroLength(album::FramesToClock(ShockwaveFlash1->TotalFrames()).joined());
}

void TForm11::suiButton8Click() {
    // The work folder's outro copies and texts stay; only the state forgets the outro.
    album::ClearOutro(host_.state());
    host_.showOutroLength(kNoLength);
    showNoOutro();
}

void TForm11::suiButton13Click() {
    if (!album::HasValidOutro(host_.state())) {
        pm::showMessage(this, album::kNoOutroForTexts, album::kOutroTextsCaption);
        return;
    }
    // The outro is rewound and stopped while its texts are edited; without a text dialog only the
    // rewind happens.
    ShockwaveFlash1->setFrameNum(0);
    ShockwaveFlash1->Stop();
    if (!form12_) return;
    // Loading before exec means the memos show the files as they are now.
    form12_->loadTexts();
    form12_->exec();
}

void TForm11::outroTextsSaved() {
    ShockwaveFlash1->setFrameNum(host_.state().outroFrameCount - 1);
    ShockwaveFlash1->Play();
}

void TForm11::suiButton9Click() {
    // Without a valid outro, play, pause and stop only bring the no-outro movie forward.
    if (!album::HasValidOutro(host_.state())) return showNoOutro();
    showOutro();
    ShockwaveFlash1->Play();
}

void TForm11::suiButton10Click() {
    if (!album::HasValidOutro(host_.state())) return showNoOutro();
    showOutro();
    ShockwaveFlash1->Stop();
}

void TForm11::suiButton11Click() {
    if (!album::HasValidOutro(host_.state())) return showNoOutro();
    showOutro();
    // Stop rests on the last frame, the same still FormShow shows, rather than on frame 0.
    ShockwaveFlash1->setFrameNum(host_.state().outroFrameCount - 1);
    ShockwaveFlash1->Stop();
}

bool TForm11::FormCloseQuery() {
    album::AlbumState& state = host_.state();
    // With an intro set, closing reopens and re-measures it, so IntroFrames and the main window's
    // player match the intro in force; a failure is shown, but the dialog still closes.
    if (!state.introMovie.isEmpty()) {
        // The main window's intro player is left holding the intro, measured.
        const QString intro = state.introMovie;
        setIntroButtonsEnabled(false);
        auto opened = openAndWait(WindowsMediaPlayer1, intro);
        WindowsMediaPlayer1->stop();
        pm::Result<int> measured =
            opened ? album::MeasureIntro(state, intro, introPlayerProbe(host_.previewArea().WindowsMediaPlayer3))
                   : pm::Result<int>(pm::makeError(opened.error()));
        setIntroButtonsEnabled(true);
        if (!measured) pm::showMessage(this, measured.error(), album::kIntroCaption);
    }
    if (!state.outroMovie.isEmpty()) {
        TShockwaveFlash* outro = host_.previewArea().Pian_Wei_FLASH;
        // The preview's outro movie loads the other copy each time and plays; previewOutroToggle
        // flips on every close that has an outro.
        outro->setMovie(album::NextOutroCopy(state.workDir, state.previewOutroToggle));
        outro->Play();
    }
    // Runs last, after the waits above, which may have started playback; the preview's outro movie
    // is not among the things it stops.
    stopEverything();
    return true;
}

void TForm11::done(int result) {
    // However the dialog closes (its buttons, the title bar, Escape), the close
    // step runs once; its waits process events, so a second close meanwhile
    // only closes.
    if (!closing_) {
        // Set before the close step, because its waits process events and may deliver another
        // close that re-enters done.
        closing_ = true;
        FormCloseQuery();
    }
    QDialog::done(result);
}

// ---- TForm12 -----------------------------------------------------------------

TForm12::TForm12(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("修改内容"));
    setModal(true);
    setFixedSize(360, 240);
    suiPageControl1 = makeNamed<QTabWidget>(this, "suiPageControl1");
    suiPageControl1->setGeometry(4, 4, 352, 232);
    // The memos are created without a parent; addTab gives them the tab widget as parent.
    suiMemo1 = new QPlainTextEdit;
    suiMemo1->setObjectName(QStringLiteral("suiMemo1"));
    suiMemo2 = new QPlainTextEdit;
    suiMemo2->setObjectName(QStringLiteral("suiMemo2"));
    suiPageControl1->addTab(suiMemo1, QStringLiteral("修改内容 1 "));
    suiPageControl1->addTab(suiMemo2, QStringLiteral("修改内容 2 "));
}

void TForm12::loadTexts() {
    const QString workDir = host_.state().workDir;
    QStringList problems;
    const std::pair<QPlainTextEdit*, int> memos[] = {{suiMemo1, 1}, {suiMemo2, 2}};
    for (const auto& [memo, which] : memos) {
        // Each file is read on its own; a failed one leaves its memo empty, and both errors appear
        // in one message.
        auto text = album::ReadOutroText(workDir, which);
        memo->setPlainText(text ? *text : QString());
        if (!text) problems << text.error();
    }
    if (!problems.isEmpty()) pm::showMessage(this, problems.join(u'\n'), album::kOutroTextsCaption);
}

void TForm12::FormClose() {
    const QString workDir = host_.state().workDir;
    QStringList problems;
    const std::pair<QPlainTextEdit*, int> memos[] = {{suiMemo1, 1}, {suiMemo2, 2}};
    for (const auto& [memo, which] : memos) {
        // Both texts are written even when the first fails, and textsSaved is still emitted.
        const pm::Status written = album::WriteOutroText(workDir, which, memo->toPlainText());
        if (!written) problems << written.error();
    }
    if (!problems.isEmpty()) pm::showMessage(this, problems.join(u'\n'), album::kOutroTextsCaption);
    emit textsSaved();
}

void TForm12::done(int result) {
    // Only a visible dialog writes; after QDialog::done hides it, a repeated done writes nothing.
    if (isVisible()) FormClose();
    QDialog::done(result);
}
