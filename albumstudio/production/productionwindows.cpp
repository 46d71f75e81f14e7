/*
 * Qt dialogs for making an album: the production window, the TV standard and DVD aspect dialog,
 * the finished dialog and the picture clarity dialog. The production window runs on timers. Setup
 * builds a Production with hooks into the window and starts Timer1, which spins a bar, and Timer2.
 * Timer2 runs PrepareProduction once and starts Timer3, which runs FillSourceListsAndConvert,
 * pumping events inside that call. Closing goes through requestClose, which waits while
 * converting_ is set, so the dialog ends only after the library call returns. Finish then stops
 * the timers and returns the report. The other dialogs write straight into the host's album state.
 */
#include "production/productionwindows.h"

#include "lyrics/lyrictimeline.h"
#include "production/conversionlibrary.h"
#include "production/production.h"
#include "shell/albumhost.h"
#include "shell/clock.h"
#include "shell/panels.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>

using album::production::Production;

using album::makeButton;

namespace {

// A named radio button with its caption and fixed geometry.
QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* radio = album::makeNamed<QRadioButton>(parent, name);
    radio->setText(caption);
    radio->setGeometry(geometry);
    return radio;
}

// Interval in milliseconds. The timer is created stopped; Setup, Timer2Timer or nothing else
// starts it.
QTimer* makeTimer(QObject* parent, const char* name, int interval) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    return timer;
}

// Passed as the production's pump, so buttons, timers and repaints keep working inside the long
// preparation and conversion calls.
void pumpEvents() { QCoreApplication::processEvents(); }

}  // namespace

// ---- the production window -------------------------------------------------

TfrmMain::TfrmMain(album::AlbumHost& host)
    : QDialog(host.messageParent()), host_(host), library_(&album::production::RealConversionLibrary()) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("正在制作..."));
    setModal(true);
    resize(508, 196);

    suiProgressBar2 = album::makeNamed<QProgressBar>(this, "suiProgressBar2");
    suiProgressBar2->setGeometry(8, 104, 121, 25);
    suiProgressBar2->setTextVisible(false);
    suiProgressBar1 = album::makeNamed<QProgressBar>(this, "suiProgressBar1");
    suiProgressBar1->setGeometry(132, 104, 269, 25);
    suiProgressBar1->setTextVisible(true);
    suiButton1 = makeButton(this, "suiButton1", QStringLiteral("停止制作"), {412, 104, 80, 25});
    TimeLabel = album::makeNamed<QLabel>(this, "TimeLabel");
    TimeLabel->setGeometry(132, 134, 360, 20);
    StatusLabel = album::makeNamed<QLabel>(this, "StatusLabel");
    StatusLabel->setGeometry(8, 8, 492, 90);
    StatusLabel->setWordWrap(true);
    StatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // GroupBox1 stays hidden. Its controls still hold state the production flow uses: ListBox1 and
    // ListBox2 get the input lists, lstProgress gets the log, and Image1 shows the latest frame.
    GroupBox1 = album::makeNamed<QGroupBox>(this, "GroupBox1");
    GroupBox1->hide();
    edVideoIn = album::makeNamed<QLineEdit>(GroupBox1, "edVideoIn");
    edAudioIn = album::makeNamed<QLineEdit>(GroupBox1, "edAudioIn");
    edVideoOut = album::makeNamed<QLineEdit>(GroupBox1, "edVideoOut");
    edAudioOut = album::makeNamed<QLineEdit>(GroupBox1, "edAudioOut");
    ListBox1 = album::makeNamed<QListWidget>(GroupBox1, "ListBox1");
    ListBox2 = album::makeNamed<QListWidget>(GroupBox1, "ListBox2");
    chkKeepDuration = album::makeNamed<QCheckBox>(GroupBox1, "chkKeepDuration");
    chkKeepDuration->setText(QStringLiteral("Keep original duration"));
    chkKeepDuration->setChecked(true);
    lstProgress = album::makeNamed<QListWidget>(GroupBox1, "lstProgress");
    // Every line has the same height: the list lays out thousands of lines
    // without measuring each one.
    lstProgress->setUniformItemSizes(true);
    Image1 = album::makeNamed<QLabel>(GroupBox1, "Image1");
    Image1->setFixedSize(149, 49);
    btnStart = makeButton(GroupBox1, "btnStart", QStringLiteral("Start"), {});
    btnStop = makeButton(GroupBox1, "btnStop", QStringLiteral("Stop"), {});
    btnBrowseVideoIn = makeButton(GroupBox1, "btnBrowseVideoIn", QStringLiteral("打开"), {});
    btnBrowseAudioIn = makeButton(GroupBox1, "btnBrowseAudioIn", QStringLiteral("打开"), {});
    btnBrowseVideoOut = makeButton(GroupBox1, "btnBrowseVideoOut", QStringLiteral("输出"), {});
    btnBrowseAudioOut = makeButton(GroupBox1, "btnBrowseAudioOut", QStringLiteral("输出"), {});
    LRC_text = album::makeNamed<QLineEdit>(this, "LRC_text");
    LRC_text->setText(QStringLiteral("LRC_text"));
    LRC_text->hide();
    // edit3 and LRC_text are hidden as well and get the lyric clock and key on each progress call.
    edit3 = album::makeNamed<QLineEdit>(this, "edit3");
    edit3->setText(QStringLiteral("-1"));
    edit3->hide();
    // Sized to Image1's fixed 149 by 49 so ImgShowInRect draws a frame into the same rectangle the
    // label shows.
    frameImage_ = QImage(149, 49, QImage::Format_RGB32);
    frameImage_.fill(Qt::black);

    // Timer1 advances the spinning bar every millisecond. Timer2 fires the first step as soon as
    // the event loop runs, and Timer3 starts the conversion a second after preparation succeeds.
    Timer1 = makeTimer(this, "Timer1", 1);
    Timer2 = makeTimer(this, "Timer2", 1);
    Timer3 = makeTimer(this, "Timer3", 1000);

    connect(suiButton1, &QPushButton::clicked, this, &TfrmMain::suiButton1Click);
    connect(btnStop, &QPushButton::clicked, this, &TfrmMain::btnStopClick);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TfrmMain::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TfrmMain::Timer3Timer);
}

TfrmMain::~TfrmMain() = default;

// Resets the window for a new production. It must run before exec(), since it starts Timer1 and
// Timer2.
void TfrmMain::Setup(album::production::LaunchPlan plan, const QString& pictureClarity) {
    edVideoOut->setText(plan.outputPath);
    edAudioOut->setText(plan.outputPath);
    // QProgressBar takes an int, so the maximum is clamped; for example 3,000,000,000 becomes
    // INT_MAX and a negative value becomes 0.
    suiProgressBar1->setRange(0, int(std::clamp<long long>(plan.progressMaximum, 0, INT_MAX)));
    suiProgressBar1->setValue(0);
    suiProgressBar2->setRange(0, 100);
    suiProgressBar2->setValue(0);
    StatusLabel->clear();
    elapsed_.start();
    showTimes(QString());
    ListBox1->clear();
    ListBox2->clear();
    suiButton1->setEnabled(true);
    // Flags left over from an earlier production are cleared so its close request does not end
    // this one.
    converting_ = false;
    closeRequested_ = false;

    Production::Hooks hooks;
    hooks.pump = pumpEvents;
    // The production runs the lyric timeline itself; a lyric file it cannot
    // read is logged and that song shows no line.
    hooks.lyricProblem = [this](const QString& message) { AppendLogLine(message); };
    hooks.showFrame = [this](int32_t image) {
        library_->ImgShowInRect(image, &frameImage_, 0, 0, Image1->width(), Image1->height());
        Image1->setPixmap(QPixmap::fromImage(frameImage_));
        // The stop button works from the first frame on.
        suiButton1->setEnabled(true);
    };
    // Captures beyond the bar's maximum keep the bar full instead of passing it.
    hooks.progress = [this](long long captured, const QString& timeLeft) {
        suiProgressBar1->setValue(int(std::min<long long>(captured, suiProgressBar1->maximum())));
        showLyricClock();
        showTimes(timeLeft);
    };
    hooks.closeWindow = [this] { requestClose(); };
    hooks.logLine = [this](const QString& line) { AppendLogLine(line); };
    hooks.setPanelControlsEnabled = [this](bool enabled) { SetPanelControlsEnabled(enabled); };
    // plan's fields are read above, before this move; after the move plan must not be read.
    production_ =
        std::make_unique<Production>(host_.state(), *library_, std::move(plan), pictureClarity, std::move(hooks));
    Timer1->start();
    Timer2->start();
}

void TfrmMain::showTimes(const QString& timeLeft) {
    // An empty timeLeft, as before the first progress call, shows dashes in its place.
    TimeLabel->setText(QStringLiteral("已用时间 %1    剩余时间 %2")
                           .arg(album::SecondsToClock(elapsed_.isValid() ? elapsed_.elapsed() / 1000.0 : 0).joined(),
                                timeLeft.isEmpty() ? QStringLiteral("--:--:--") : timeLeft));
}

void TfrmMain::showLyricClock() {
    // The album state's lyric key and clock are copied on each progress call, so the hidden fields
    // follow the production's lyric timeline.
    LRC_text->setText(host_.state().lyricKey);
    edit3->setText(host_.state().lyricClock);
}

album::production::FinishedReport TfrmMain::Finish() {
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    album::production::FinishedReport report;
    // With no production, as when Setup never ran, the report stays default-built, with an empty
    // caption, text and folder.
    if (production_) report = production_->Report();
    // Destroying the production deletes an unfinished output that was not
    // given its chosen name.
    production_.reset();
    return report;
}

void TfrmMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The size is set again once the dialog is shown.
    resize(517, 216);
    SetPanelControlsEnabled(true);
}

// Toggles the hidden panel's controls together. btnStop always takes the opposite state, so it is
// enabled only while the panel is disabled.
void TfrmMain::SetPanelControlsEnabled(bool enabled) {
    for (QWidget* control : {static_cast<QWidget*>(edVideoIn), static_cast<QWidget*>(edAudioIn),
                             static_cast<QWidget*>(edVideoOut), static_cast<QWidget*>(edAudioOut),
                             static_cast<QWidget*>(btnBrowseVideoIn), static_cast<QWidget*>(btnBrowseAudioIn),
                             static_cast<QWidget*>(btnBrowseVideoOut), static_cast<QWidget*>(btnBrowseAudioOut),
                             static_cast<QWidget*>(btnStart), static_cast<QWidget*>(chkKeepDuration)})
        control->setEnabled(enabled);
    btnStop->setEnabled(!enabled);
}

void TfrmMain::AppendLogLine(const QString& line) {
    while (lstProgress->count() >= album::production::ConversionLog::kMaxLines) delete lstProgress->takeItem(0);
    lstProgress->addItem(line);
    lstProgress->scrollToItem(lstProgress->item(lstProgress->count() - 1), QAbstractItemView::PositionAtTop);
}

void TfrmMain::ClearLog() { lstProgress->clear(); }

void TfrmMain::Timer1Timer() {
    // Counts 0 to 99 and wraps: 99 + 1 = 100 becomes 0.
    const int next = suiProgressBar2->value() + 1;
    suiProgressBar2->setValue(next >= 100 ? 0 : next);
}

void TfrmMain::Timer2Timer() {
    // Stopped at once so preparation runs a single time. The stop button stays off until showFrame
    // or showOutcome enables it again.
    Timer2->stop();
    if (!production_) return;
    suiButton1->setEnabled(false);
    // A failed preparation already set the Failed ending, so showOutcome has a reason to show.
    if (!production_->PrepareProduction()) {
        // Nothing was written; the window stays open with the reason.
        showOutcome();
        return;
    }
    Timer3->start();
}

void TfrmMain::Timer3Timer() {
    Timer3->stop();
    if (!production_) return;
    // While converting_ is set, requestClose only records the request; the close happens after
    // this call returns.
    converting_ = true;
    production_->FillSourceListsAndConvert();
    converting_ = false;
    // The input lists are only complete after the run, so they are copied into the hidden lists
    // here.
    ListBox1->addItems(production_->videoInputs());
    ListBox2->addItems(production_->audioInputs());
    // A failure keeps the window open with the reason in plain words, also
    // when the stop that ended the run asked it to close; the user closes it.
    if (production_->ending() != Production::Ending::Failed && closeRequested_) {
        requestClose();
        return;
    }
    showOutcome();
}

// Stops the spinner and enables the stop button. Once the production has ended, a click on it only
// closes the window. With no ending the status text is left unchanged.
void TfrmMain::showOutcome() {
    Timer1->stop();
    suiButton1->setEnabled(true);
    if (!production_ || production_->ending() == Production::Ending::None) return;
    StatusLabel->setText(production_->Report().text);
}

void TfrmMain::requestClose() {
    // closeRequested_ is set even when the close is put off, so Timer3Timer can close once the
    // conversion returns.
    closeRequested_ = true;
    // During the conversion the window closes when the library call returns.
    if (converting_ || closing_) return;
    // closing_ stops a nested requestClose and lets closeEvent accept any close event that arrives
    // while done() runs.
    closing_ = true;
    done(QDialog::Accepted);
    closing_ = false;
}

void TfrmMain::stopProduction() {
    // All timers are stopped so no pending step starts after a stop.
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    if (production_) production_->Stop();  // aborts, deletes the capture file, asks to close
    else requestClose();
}

void TfrmMain::suiButton1Click() { stopProduction(); }

// Aborts only the library's conversion. No stop is recorded on the production, so finish() judges
// the result as usual.
void TfrmMain::btnStopClick() {
    if (production_) production_->conversion().AbortConversion();
}

// The Escape key and other rejects go through the stop path instead of closing the dialog straight
// away.
void TfrmMain::reject() { stopProduction(); }

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // A close from the user is refused here. The window closes later through requestClose, once
    // the production has stopped.
    event->ignore();
    stopProduction();
}

// ---- the TV standard dialog ------------------------------------------------

TForm9::TForm9(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("电视制式"));
    setModal(true);
    resize(464, 282);
    auto* pages = album::makeNamed<QTabWidget>(this, "suiPageControl1");
    pages->setGeometry(8, 8, 448, 224);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    pages->addTab(page, QStringLiteral("电视制式"));
    suiRadioButton1 = makeRadio(page, "suiRadioButton1", QStringLiteral("PAL 电视制式"), {40, 50, 200, 24});
    suiRadioButton2 = makeRadio(page, "suiRadioButton2", QStringLiteral("NTSC电视制式"), {40, 100, 200, 24});
    suiRadioButton1->setChecked(true);
    auto* aspectPage = new QWidget;
    aspectPage->setObjectName(QStringLiteral("TabSheet2"));
    pages->addTab(aspectPage, QStringLiteral("DVD 画面比例"));
    AspectStandardRadio = makeRadio(aspectPage, "AspectStandardRadio", QStringLiteral("4:3 标准"), {40, 50, 300, 24});
    AspectWideRadio =
        makeRadio(aspectPage, "AspectWideRadio", QStringLiteral("16:9 宽屏 (宽屏电视)"), {40, 100, 300, 24});
    AspectStandardRadio->setChecked(true);
    suiButton1 = makeButton(this, "suiButton1", QStringLiteral("确定"), {280, 244, 80, 25});
    suiButton2 = makeButton(this, "suiButton2", QStringLiteral("取消"), {370, 244, 80, 25});
    connect(suiButton1, &QPushButton::clicked, this, &TForm9::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TForm9::suiButton2Click);
}

void TForm9::suiButton1Click() {
    // tvStandard changes only when one of its radios is checked. The disc aspect is always
    // written: wide when its radio is checked, standard otherwise.
    if (suiRadioButton1->isChecked()) host_.state().tvStandard = QStringLiteral("PAL");
    if (suiRadioButton2->isChecked()) host_.state().tvStandard = QStringLiteral("NTSC");
    host_.state().discAspect = AspectWideRadio->isChecked() ? album::AspectWide : album::AspectStandard;
    accept();
}

void TForm9::suiButton2Click() { reject(); }

// ---- the finished dialog ----------------------------------------------------

TForm10::TForm10(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("制作完成"));
    setModal(true);
    resize(488, 209);
    Label1 = album::makeNamed<QLabel>(this, "Label1");
    Label1->setGeometry(24, 20, 440, 120);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OpenFolderButton = makeButton(this, "OpenFolderButton", QStringLiteral("打开所在文件夹"), {60, 150, 120, 28});
    OpenFolderButton->hide();
    suiButton1 = makeButton(this, "suiButton1", QStringLiteral("确定"), {200, 150, 88, 28});
    connect(suiButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(OpenFolderButton, &QPushButton::clicked, this, &TForm10::OpenFolderButtonClick);
}

void TForm10::ShowReport(const album::production::FinishedReport& report) {
    setWindowTitle(report.caption);
    Label1->setText(report.text);
    folder_ = report.folder;
    // The open-folder button appears only when the report names a folder, which is empty when no
    // file was made.
    OpenFolderButton->setVisible(!folder_.isEmpty());
    suiButton1->setFocus();
}

void TForm10::OpenFolderButtonClick() {
    // With no folder, the click does nothing.
    if (folder_.isEmpty()) return;
    // The folder as a file URL: the desktop opens it in its file manager; no
    // command line is built from the path.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder_));
}

// ---- the picture clarity dialog ---------------------------------------------

TForm17::TForm17(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form17"));
    setWindowTitle(QStringLiteral("画面清晰度"));
    setModal(true);
    resize(427, 257);
    suiRadioButton1 = makeRadio(this, "suiRadioButton1", QStringLiteral("标准画面"), {40, 30, 200, 24});
    suiRadioButton2 = makeRadio(this, "suiRadioButton2", QStringLiteral("清晰画面"), {40, 70, 200, 24});
    suiRadioButton3 = makeRadio(this, "suiRadioButton3", QStringLiteral("高清晰画面"), {40, 110, 200, 24});
    Hd720Radio = makeRadio(this, "Hd720Radio", QStringLiteral("高清 720p (16:9)"), {40, 150, 340, 24});
    Hd1080Radio = makeRadio(this, "Hd1080Radio", QStringLiteral("全高清 1080p (16:9)"), {40, 190, 340, 24});
    for (QRadioButton* wide : {Hd720Radio, Hd1080Radio})
        wide->setToolTip(QStringLiteral("MPEG-4 和 AVI 的宽屏画面; 光盘格式的画面大小由标准决定"));
    suiRadioButton1->setChecked(true);
    Edit1 = album::makeNamed<QLineEdit>(this, "Edit1");
    Edit1->setText(album::production::ClarityStandard);
    Edit1->hide();
    // Each radio is paired with the clarity value it stands for.
    const std::pair<QRadioButton*, QString> choices[] = {
        {suiRadioButton1, album::production::ClarityStandard}, {suiRadioButton2, album::production::ClarityHigh},
        {suiRadioButton3, album::production::ClarityHighest},  {Hd720Radio, album::production::ClarityHd720},
        {Hd1080Radio, album::production::ClarityHd1080},
    };
    for (const auto& choice : choices) {
        const QString clarity = choice.second;  // a copy: clang 14 cannot capture a structured binding
        // A click writes the clarity into the album state at once; this dialog has no OK step.
        connect(choice.first, &QRadioButton::clicked, this, [this, clarity] {
            host_.state().pictureClarity = clarity;
            Edit1->setText(clarity);
        });
    }
}

// Read from the album state, not from the radios, so a value set elsewhere is still returned.
QString TForm17::pictureClarity() const { return host_.state().pictureClarity; }

// Sets each radio by comparing with the given value and mirrors the value into the hidden Edit1.
void TForm17::ShowClarity(const QString& clarity) {
    suiRadioButton1->setChecked(clarity == album::ClarityStandard);
    suiRadioButton2->setChecked(clarity == album::ClarityHigh);
    suiRadioButton3->setChecked(clarity == album::ClarityHighest);
    Hd720Radio->setChecked(clarity == album::ClarityHd720);
    Hd1080Radio->setChecked(clarity == album::ClarityHd1080);
    Edit1->setText(clarity);
}
