/*
 * The album maker's main window. It builds its fixed-position controls, creates the feature
 * windows, connects every command, and runs start-up once it is first shown. The album lives in
 * state_ and is mirrored into visible lists and hidden tables, labels and edits by ShowAlbumTables
 * and the length setters. Album-file commands compare currentDocument() with the savedDocument_
 * baseline to mark unsaved changes. A one-second timer writes a recovery file while the two
 * differ, and openAlbumDocument rebuilds the whole window from a loaded document. Until FormShow
 * sets started_, the file commands, drops and the close prompt do nothing.
 */
#include "shell/mainwindow.h"

#include "introoutro/introoutro.h"
#include "introoutro/introoutrowindows.h"
#include "lyrics/lyricwindows.h"
#include "media/mediaplayer.h"
#include "music/musicwindows.h"
#include "music/synclength.h"
#include "photos/photoimport.h"
#include "pm/instance.h"
#include "pm/message.h"
#include "preview/fullscreenpreview.h"
#include "preview/previewarea.h"
#include "production/launch.h"
#include "production/productionwindows.h"
#include "shell/clock.h"
#include "shell/helpwindow.h"
#include "shell/startup.h"
#include "shell/userfolders.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"
#include "templates/templateimport.h"
#include "templates/templatestill.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

using album::makeButton;

namespace {

// Used as the end of the window title and as the caption of start-up messages.
const QString kCaption = QStringLiteral("《Pelmaro》2012 －V8.0");
// The designed client area is 647 x 511; the page strip (653 wide) and the
// lyric, intro/outro and MPEG-4 buttons lie below the music list.
constexpr int kClientWidth = 657;
// The window is fixed to this size and suiForm1 covers it exactly; every control position below is
// relative to that area.
constexpr int kClientHeight = 694;
// The text of every clock label before a length is known, and when there is no template, outro or
// music.
const QString kZeroClock = QStringLiteral("00:00:00");

// Read-only, single-row lists without tree indentation. A widths list shorter than the columns, or
// empty as for the hidden tables, leaves the other columns at their default width.
QTreeWidget* makeList(QWidget* parent, const char* name, const QStringList& columns, const QList<int>& widths) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels(columns);
    for (int i = 0; i < widths.size(); ++i) list->setColumnWidth(i, widths[i]);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformRowHeights(true);
    return list;
}

// Hidden widgets like these keep album values as text instead of showing them.
QListWidget* makeHiddenListBox(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->hide();
    return list;
}

QLineEdit* makeHiddenEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->hide();
    return edit;
}

// Each clock label starts at the zero clock.
QLabel* makeClockLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(kZeroClock, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Clearing drops the selection, so a caller that wants it kept must reselect afterwards, as
// ShowAlbumTables does for the photo list.
void setRows(QTreeWidget* list, const QList<QStringList>& rows) {
    list->clear();
    QList<QTreeWidgetItem*> items;
    for (const QStringList& row : rows) items << new QTreeWidgetItem(row);
    list->addTopLevelItems(items);
}

// Replaces the whole list with one line per string.
void setRows(QListWidget* list, const QStringList& rows) {
    list->clear();
    list->addItems(rows);
}

}  // namespace

// Photo and music choosers allow several files; the output and album save choosers are save
// choosers, which neither demand an existing file nor confirm a replacement.
TForm1::TForm1(const FeatureWindowFactory& makeWindows)
    : QWidget(nullptr),
      OpenDialog1(album::kPhotoChooserFilter, true),
      OpenDialog2(QStringLiteral("选择音乐(mp3,wav)|*.mp3;*.wav"), true),
      OpenDialog3(QStringLiteral("选择模板|*.avi")),
      SaveDialog1(QStringLiteral("保存位置"), false, true),
      AlbumOpenDialog(album::kAlbumFileFilter),
      AlbumSaveDialog(album::kAlbumFileFilter, false, true) {
    setObjectName(QStringLiteral("Form1"));
    OpenDialog1.setKind(album::FileKind::Photo);
    OpenDialog2.setKind(album::FileKind::Song);
    OpenDialog3.setKind(album::FileKind::Template);
    // Only the template chooser shows stills, drawn by TemplateStill.
    OpenDialog3.setStill(album::TemplateStill);
    SaveDialog1.setKind(album::FileKind::Output);
    AlbumOpenDialog.setKind(album::FileKind::Album);
    AlbumSaveDialog.setKind(album::FileKind::Album);
    setWindowTitle(kCaption);
    setFixedSize(kClientWidth, kClientHeight);
    // A fixed-size window with minimise and close buttons but no maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    // The layout has to exist first: showAlbumSummary reads preview_ and writes to the labels it
    // creates.
    buildLayout();
    showAlbumSummary();
    setAcceptDrops(true);
    FormCreate();
    // The other windows follow the main window, in their fixed order; they are
    // its children (it owns them) but remain windows of their own.
    windows_ = makeWindows(*this);
    connectHandlers();
    // The timer ticks once a second; the direct call shows the date at once instead of after the
    // first second.
    Timer4->start();
    Timer4Timer();
}

TForm1::~TForm1() = default;

void TForm1::buildLayout() {
    // The single panel that parents every control of the window.
    suiForm1 = new QWidget(this);
    suiForm1->setObjectName(QStringLiteral("suiForm1"));
    suiForm1->setGeometry(0, 0, kClientWidth, kClientHeight);
    QWidget* form = suiForm1;

    // The band above the command row carries the program's name.
    ProgramTitle = new QLabel(QStringLiteral("《Pelmaro》电子相册 2012"), form);
    ProgramTitle->setObjectName(QStringLiteral("ProgramTitle"));
    ProgramTitle->setGeometry(4, 2, 640, 32);
    ProgramTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #23486f;"));

    // Command row.
    suiButton7 = makeButton(form, "suiButton7", QStringLiteral("导入模板"), {4, 36, 55, 35});
    suiButton4 = makeButton(form, "suiButton4", QStringLiteral("导入照片"), {60, 37, 55, 35});
    suiButton10 = makeButton(form, "suiButton10", QStringLiteral("导入音乐"), {116, 37, 55, 35});
    suiButton18 = makeButton(form, "suiButton18", QStringLiteral("照片剪辑"), {178, 37, 55, 35});
    suiButton11 = makeButton(form, "suiButton11", QStringLiteral("同步效果"), {234, 37, 55, 35});
    suiButton16 = makeButton(form, "suiButton16", QStringLiteral("电视制式"), {290, 37, 55, 35});
    suiButton26 = makeButton(form, "suiButton26", QStringLiteral("画面清晰度"), {346, 37, 67, 35});
    suiButton2 = makeButton(form, "suiButton2", QStringLiteral("AVI"), {421, 37, 55, 35});
    suiButton12 = makeButton(form, "suiButton12", QStringLiteral("VCD"), {477, 37, 55, 35});
    suiButton13 = makeButton(form, "suiButton13", QStringLiteral("SVCD"), {533, 37, 55, 35});
    suiButton14 = makeButton(form, "suiButton14", QStringLiteral("DVD"), {589, 37, 55, 35});

    // Photo list.
    suiGroupBox3 = album::makeNamed<QGroupBox>(form, "suiGroupBox3");
    suiGroupBox3->setTitle(QStringLiteral("照片列表"));
    suiGroupBox3->setGeometry(4, 72, 385, 229);
    suiListView1 =
        makeList(suiGroupBox3, "suiListView1", {QStringLiteral("照片名称"), QStringLiteral("照片位置")}, {200, 300});
    suiListView1->setGeometry(5, 18, 375, 205);
    connect(suiListView1, &QTreeWidget::itemDoubleClicked, this, &TForm1::suiListView1DblClick);

    // Preview area with its seven panels, its progress bar and elapsed time.
    preview_ = std::make_unique<PreviewArea>(form);
    // Commands sent by the browse movie in the preview area go to liu_lan_zhao_pianFSCommand.
    connect(preview_->liu_lan_zhao_pian, &TShockwaveFlash::OnFSCommand, this, &TForm1::liu_lan_zhao_pianFSCommand);
    suiButton1 = makeButton(form, "suiButton1", QStringLiteral("播放"), {496, 280, 65, 20});
    suiButton3 = makeButton(form, "suiButton3", QStringLiteral("停止"), {570, 280, 65, 20});

    suiButton8 = makeButton(form, "suiButton8", QStringLiteral("浏览照片"), {4, 302, 80, 25});
    suiButton29 = makeButton(form, "suiButton29", QStringLiteral("删除照片"), {88, 302, 80, 25});
    suiButton30 = makeButton(form, "suiButton30", QStringLiteral("删除全部照片"), {172, 302, 80, 25});
    // A disabled, captionless button used as a clock face: Timer4Timer writes the current date and
    // time into it.
    suiButton17 = makeButton(form, "suiButton17", QString(), {264, 302, 377, 25});
    suiButton17->setEnabled(false);

    // Music list.
    suiGroupBox1 = album::makeNamed<QGroupBox>(form, "suiGroupBox1");
    suiGroupBox1->setTitle(QStringLiteral("音乐列表"));
    suiGroupBox1->setGeometry(4, 328, 639, 148);
    suiListView2 =
        makeList(suiGroupBox1, "suiListView2",
                 {QStringLiteral("音乐名称"), QStringLiteral("音乐位置"), QStringLiteral("音乐时间")}, {100, 300, 100});
    // Only the header is centred here; ShowAlbumTables centres the same column in each row it
    // adds.
    suiListView2->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    suiListView2->setGeometry(5, 18, 629, 125);

    suiButton5 = makeButton(form, "suiButton5", QStringLiteral("播放音乐"), {4, 481, 80, 25});
    suiButton6 = makeButton(form, "suiButton6", QStringLiteral("停止播放"), {88, 481, 80, 25});
    suiButton27 = makeButton(form, "suiButton27", QStringLiteral("删除音乐"), {172, 481, 80, 25});
    suiButton28 = makeButton(form, "suiButton28", QStringLiteral("删除全部音乐"), {256, 481, 80, 25});
    suiButton25 = makeButton(form, "suiButton25", QStringLiteral("使用帮助"), {511, 481, 130, 25});

    // Below the music list: lyrics, intro and outro, MPEG-4, then the page strip.
    suiButton31 = makeButton(form, "suiButton31", QStringLiteral("导入歌词"), {4, 512, 130, 25});
    suiButton19 = makeButton(form, "suiButton19", QStringLiteral("片头片尾"), {138, 512, 130, 25});
    suiButton20 = makeButton(form, "suiButton20", QStringLiteral("MPEG-4"), {272, 512, 130, 25});
    // The album file commands, beside them.
    OpenAlbumButton = makeButton(form, "OpenAlbumButton", QStringLiteral("打开相册"), {406, 512, 76, 25});
    SaveAlbumButton = makeButton(form, "SaveAlbumButton", QStringLiteral("保存相册"), {486, 512, 76, 25});
    SaveAlbumAsButton = makeButton(form, "SaveAlbumAsButton", QStringLiteral("另存为..."), {566, 512, 75, 25});
    suiButton9 = makeButton(form, "suiButton9", QStringLiteral("动态效果预览"), {4, 541, 170, 22});
    suiButton9->setEnabled(false);
    // How long each photo stays, for the templates that honour it.
    PaceLabel = album::makeNamed<QLabel>(form, "PaceLabel");
    PaceLabel->setGeometry(178, 541, 86, 22);
    PaceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PaceBox = album::makeNamed<QComboBox>(form, "PaceBox");
    PaceBox->setGeometry(266, 541, 90, 22);
    // Each item's data is the pace string, which showPaceControl looks up with findData and
    // PaceBoxChange stores in state_.pace.
    for (const auto& [text, pace] : album::PaceChoices()) PaceBox->addItem(text, pace);
    // activated is emitted only for the user's own choice, so setting the index from code does not
    // change the album.
    connect(PaceBox, &QComboBox::activated, this, &TForm1::PaceBoxChange);
    // The album's and the music's lengths, beside it.
    AlbumLengthInfo = album::makeNamed<QLabel>(form, "AlbumLengthInfo");
    AlbumLengthInfo->setGeometry(362, 541, 279, 22);
    // The loaded template's name and the full-screen preview, in the band
    // beside the program's name.
    TemplateNameLabel = album::makeNamed<QLabel>(form, "TemplateNameLabel");
    TemplateNameLabel->setGeometry(300, 8, 258, 24);
    TemplateNameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FullScreenButton = makeButton(form, "FullScreenButton", QStringLiteral("全屏预览"), {566, 8, 75, 24});

    suiGroupBox7 = album::makeNamed<QGroupBox>(form, "suiGroupBox7");
    suiGroupBox7->setGeometry(2, 566, 653, 101);
    // A disabled, blank button drawn as the strip's background behind the seven slots.
    PageStripBackground = makeButton(suiGroupBox7, "PageStripBackground", QString(), {0, 0, 653, 101});
    PageStripBackground->setEnabled(false);
    const int slotLefts[] = {2, 95, 187, 280, 373, 466, 559};
    const char* boxNames[] = {"suiGroupBox8",  "suiGroupBox9",  "suiGroupBox10", "suiGroupBox11",
                              "suiGroupBox12", "suiGroupBox13", "suiGroupBox14"};
    const char* panelNames[] = {"ScrollBox2", "ScrollBox3", "ScrollBox4", "ScrollBox5",
                                "ScrollBox6", "ScrollBox7", "ScrollBox8"};
    const char* movieNames[] = {"ShockwaveFlash1", "ShockwaveFlash2", "ShockwaveFlash3", "ShockwaveFlash4",
                                "ShockwaveFlash5", "ShockwaveFlash6", "ShockwaveFlash7"};
    // Pointers to the members, so the loop can store each widget it makes into its named field.
    album::ClickableGroupBox** boxes[] = {&suiGroupBox8,  &suiGroupBox9,  &suiGroupBox10, &suiGroupBox11,
                                          &suiGroupBox12, &suiGroupBox13, &suiGroupBox14};
    album::ScrollBox** panels[] = {&ScrollBox2, &ScrollBox3, &ScrollBox4, &ScrollBox5,
                                   &ScrollBox6, &ScrollBox7, &ScrollBox8};
    TShockwaveFlash** movies[] = {&ShockwaveFlash1, &ShockwaveFlash2, &ShockwaveFlash3, &ShockwaveFlash4,
                                  &ShockwaveFlash5, &ShockwaveFlash6, &ShockwaveFlash7};
    // The click and double-click handlers of slots 0 to 6, in the same left-to-right order as the
    // arrays above.
    void (TForm1::*clicks[])() = {&TForm1::suiGroupBox8Click,  &TForm1::suiGroupBox9Click,  &TForm1::suiGroupBox10Click,
                                  &TForm1::suiGroupBox11Click, &TForm1::suiGroupBox12Click, &TForm1::suiGroupBox13Click,
                                  &TForm1::suiGroupBox14Click};
    void (TForm1::*doubleClicks[])() = {&TForm1::suiGroupBox8DblClick,  &TForm1::suiGroupBox9DblClick,
                                        &TForm1::suiGroupBox10DblClick, &TForm1::suiGroupBox11DblClick,
                                        &TForm1::suiGroupBox12DblClick, &TForm1::suiGroupBox13DblClick,
                                        &TForm1::suiGroupBox14DblClick};
    // Each slot nests a movie inside a panel inside a clickable box; the box's click and
    // double-click go to that slot's handlers.
    for (int k = 0; k < 7; ++k) {
        auto* box = album::makeNamed<album::ClickableGroupBox>(suiGroupBox7, boxNames[k]);
        box->setGeometry(slotLefts[k], 20, k == 2 ? 92 : 91, 67);
        box->setCursor(Qt::PointingHandCursor);
        auto* panel = album::makeNamed<album::ScrollBox>(box, panelNames[k]);
        auto* movie = album::makeNamed<TShockwaveFlash>(panel, movieNames[k]);
        panel->show();
        connect(box, &album::ClickableGroupBox::clicked, this, clicks[k]);
        connect(box, &album::ClickableGroupBox::doubleClicked, this, doubleClicks[k]);
        *boxes[k] = box;
        *panels[k] = panel;
        *movies[k] = movie;
    }
    // Lets clicks through to the slot box beneath it; it stays hidden until showSelectedSlot
    // places it.
    SelectedSlotFrame = album::makeNamed<QFrame>(suiGroupBox7, "SelectedSlotFrame");
    SelectedSlotFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    SelectedSlotFrame->setStyleSheet(QStringLiteral("QFrame { border: 2px solid #e07b00; background: transparent; }"));
    SelectedSlotFrame->hide();
    suiButton21 = makeButton(form, "suiButton21", QStringLiteral("上一页"), {4, 670, 100, 20});
    suiButton22 = makeButton(form, "suiButton22", QStringLiteral("下一页"), {108, 670, 100, 20});
    suiButton83 = makeButton(form, "suiButton83", QStringLiteral("浏览照片"), {212, 670, 100, 20});
    suiButton24 = makeButton(form, "suiButton24", QStringLiteral("删除"), {316, 670, 100, 20});
    suiButton23 = makeButton(form, "suiButton23", QStringLiteral("全部删除"), {420, 670, 100, 20});

    // Hidden state: the length labels, tables, cells and the music player.
    suiImagePanel1 = album::makeNamed<QFrame>(form, "suiImagePanel1");
    // The clock labels are children of this hidden frame, so their text is state rather than
    // display: Label2 holds the album length and Label1 the music length.
    suiImagePanel1->hide();
    Label2 = makeClockLabel(suiImagePanel1, "Label2");
    Label1 = makeClockLabel(suiImagePanel1, "Label1");
    Label3 = makeClockLabel(suiImagePanel1, "Label3");
    Label6 = makeClockLabel(suiImagePanel1, "Label6");
    // These hidden edits mirror state_ fields and are rewritten by ShowAlbumTables.
    Edit1 = makeHiddenEdit(form, "Edit1");
    Edit2 = makeHiddenEdit(form, "Edit2");
    Edit3 = makeHiddenEdit(form, "Edit3");
    LRC_text = makeHiddenEdit(form, "LRC_text");
    Z_P_J_J_Edit = makeHiddenEdit(form, "Z_P_J_J_Edit");
    // Three parallel hidden lists, one line per photo group at the same index: first frame, end
    // frame and photo count.
    ListBox1 = makeHiddenListBox(form, "ListBox1");
    ListBox2 = makeHiddenListBox(form, "ListBox2");
    ListBox3 = makeHiddenListBox(form, "ListBox3");
    // Hidden table of the crop settings, one row per entry of state_.crops with every value as
    // text.
    suiListView3 =
        makeList(form, "suiListView3",
                 {QStringLiteral("照片名称"), QStringLiteral("照片位置"), QStringLiteral("剪辑状态"),
                  QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height")},
                 {});
    suiListView3->hide();
    // Hidden lyric timeline (time tag and text) and, below it, the hidden list of lyric files.
    suiListView4 = makeList(form, "suiListView4", {QStringLiteral("位置"), QStringLiteral("歌词")}, {});
    suiListView4->hide();
    suiListView5 = makeList(form, "suiListView5", {QStringLiteral("歌词名称"), QStringLiteral("歌词位置")}, {});
    suiListView5->hide();
    suiGroupBox15 = album::makeNamed<QGroupBox>(form, "suiGroupBox15");
    suiGroupBox15->setTitle(QStringLiteral("LRC 歌词处理"));
    suiGroupBox15->hide();
    suiListView6 = makeList(suiGroupBox15, "suiListView6", {QStringLiteral("序号"), QStringLiteral("歌词")}, {});
    suiListBox1 = makeHiddenListBox(suiGroupBox15, "suiListBox1");
    suiListBox2 = makeHiddenListBox(suiGroupBox15, "suiListBox2");
    suiListBox3 = makeHiddenListBox(suiGroupBox15, "suiListBox3");
    // Never shown; openAlbumDocument hands it to the music analysis.
    WindowsMediaPlayer2 = album::makeNamed<TWindowsMediaPlayer>(form, "WindowsMediaPlayer2");
    WindowsMediaPlayer2->hide();

    // Timers are parented to the window and not started here.
    auto makeTimer = [this](const char* name, int interval) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(interval);
        return timer;
    };
    Timer1 = makeTimer("Timer1", 1);
    Timer2 = makeTimer("Timer2", 1);
    Timer3 = makeTimer("Timer3", 1);
    // Drives the date and time on suiButton17 once a second.
    Timer4 = makeTimer("Timer4", 1000);
    Timer6 = makeTimer("Timer6", 1);
    connect(Timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);
    // Started by FormShow; it compares the album with the saved baseline once a second.
    AlbumWatchTimer = makeTimer("AlbumWatchTimer", 1000);
    connect(AlbumWatchTimer, &QTimer::timeout, this, &TForm1::AlbumWatchTimerTimer);
}

void TForm1::connectHandlers() {
    // One button and handler per entry; each button's clicked signal calls its handler.
    const std::pair<QPushButton*, void (TForm1::*)()> handlers[] = {
        {suiButton7, &TForm1::suiButton7Click},   {suiButton4, &TForm1::suiButton4Click},
        {suiButton18, &TForm1::suiButton18Click}, {suiButton8, &TForm1::suiButton8Click},
        {suiButton83, &TForm1::suiButton83Click}, {suiButton21, &TForm1::suiButton21Click},
        {suiButton22, &TForm1::suiButton22Click}, {suiButton29, &TForm1::suiButton29Click},
        {suiButton30, &TForm1::suiButton30Click}, {suiButton24, &TForm1::suiButton24Click},
        {suiButton23, &TForm1::suiButton23Click}, {suiButton25, &TForm1::suiButton25Click},
        {suiButton1, &TForm1::suiButton1Click},   {suiButton3, &TForm1::suiButton3Click},
        {suiButton19, &TForm1::suiButton19Click}, {suiButton31, &TForm1::suiButton31Click},
        {suiButton2, &TForm1::suiButton2Click},   {suiButton12, &TForm1::suiButton12Click},
        {suiButton13, &TForm1::suiButton13Click}, {suiButton14, &TForm1::suiButton14Click},
        {suiButton20, &TForm1::suiButton20Click}, {suiButton16, &TForm1::suiButton16Click},
        {suiButton26, &TForm1::suiButton26Click},
    };
    for (const auto& [button, handler] : handlers) connect(button, &QPushButton::clicked, this, handler);
    // The bool returned by the save handlers is not used by a button click.
    connect(OpenAlbumButton, &QPushButton::clicked, this, &TForm1::OpenAlbumButtonClick);
    connect(SaveAlbumButton, &QPushButton::clicked, this, &TForm1::SaveAlbumButtonClick);
    connect(SaveAlbumAsButton, &QPushButton::clicked, this, &TForm1::SaveAlbumAsButtonClick);
    connect(FullScreenButton, &QPushButton::clicked, this, &TForm1::FullScreenButtonClick);
    connectMusicHandlers();
    connectPreviewHandlers();
    // A double-click on any of the preview's panels: the full-screen preview.
    preview_->suiGroupBox2->installEventFilter(this);
    for (QWidget* child : preview_->suiGroupBox2->findChildren<QWidget*>()) child->installEventFilter(this);
}

// Marks the window's contents as static, so a resize repaints only newly exposed areas.
void TForm1::FormCreate() { setAttribute(Qt::WA_StaticContents); }

QString TForm1::programFolder() const { return QCoreApplication::applicationDirPath(); }

// Slot order from left to right, index 0 to 6, the same order as slotPanels and slotMovies.
QList<album::ClickableGroupBox*> TForm1::slotBoxes() const {
    return {suiGroupBox8, suiGroupBox9, suiGroupBox10, suiGroupBox11, suiGroupBox12, suiGroupBox13, suiGroupBox14};
}

QList<album::ScrollBox*> TForm1::slotPanels() const {
    return {ScrollBox2, ScrollBox3, ScrollBox4, ScrollBox5, ScrollBox6, ScrollBox7, ScrollBox8};
}

QList<TShockwaveFlash*> TForm1::slotMovies() const {
    return {ShockwaveFlash1, ShockwaveFlash2, ShockwaveFlash3, ShockwaveFlash4,
            ShockwaveFlash5, ShockwaveFlash6, ShockwaveFlash7};
}

// ---- start-up and shutdown ------------------------------------------------

void TForm1::showEvent(QShowEvent* event) {
    // showEvent runs again after a minimise and restore; the shown_ guard keeps centring and
    // start-up to the first showing.
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // Centres the frame, title bar included, on the available area of the screen the window is on.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Start-up runs once the window is on screen, so its messages have a parent.
    QTimer::singleShot(0, this, &TForm1::FormShow);
}

// Runs once, just after the first showing.
void TForm1::FormShow() {
    // The work folder: found, cleaned of the previous run's files, and the
    // album set to its start values. Without one the program ends.
    const album::StartupOutcome outcome = album::PrepareWorkFolder(state_, [] { QCoreApplication::processEvents(); });
    // On failure started_ stays false, so closeEvent skips FormClose and the unsaved prompt.
    if (!outcome.ok) {
        // The album maker that holds the folder comes to the front where the
        // desktop lets it; this one says why it does not start, and ends.
        if (outcome.inUse) pm::askInstanceToShow(album::ProgramName);
        pm::showMessage(this, outcome.message, kCaption);
        // Closing here ends the program, as the comment above says.
        close();
        return;
    }
    // The hold from the outcome is kept in the window.
    workFolderHold_ = outcome.hold;
    const QString& workDir = state_.workDir;

    // The preview area: the welcome movie in front, the browse panel ready.
    preview_->showWelcome(workDir + album::workfiles::WelcomeMovie);

    // The seven empty thumbnails.
    suiGroupBox8->setFocus();
    // Every slot movie is sized to slot box 8, 91 x 67, so in the one wider slot its movie is a
    // pixel narrower than the box.
    for (TShockwaveFlash* movie : slotMovies()) {
        movie->setGeometry(QRect(QPoint(0, 0), suiGroupBox8->size()));
        movie->setMovie(workDir + album::workfiles::EmptySlotMovie);
        movie->setFocus();
    }

    // Order matters: tables first, then started_, then a baseline of the empty album so a fresh
    // start shows no unsaved mark. Recovery is offered last because restoring replaces both the
    // album and the baseline.
    ShowAlbumTables();
    showSelectedSlot();
    started_ = true;
    savedDocument_ = currentDocument();
    updateAlbumTitle();
    AlbumWatchTimer->start();
    offerRecovery();
}

// Before start-up there is no album to lose, so the window may always close.
bool TForm1::FormCloseQuery() { return !started_ || confirmUnsavedChanges(); }

// Stops any preview and removes the recovery file, since a normal close leaves nothing to restore.
void TForm1::FormClose() {
    suiButton3Click();
    // A normal close: nothing is left to recover.
    AlbumWatchTimer->stop();
    album::RemoveRecoveryFile();
}

// Ignoring the event keeps the window open when the user cancels the unsaved-changes question.
void TForm1::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (started_) FormClose();
    QWidget::closeEvent(event);
    // Closing the main window ends the program, its other windows included.
    for (QWidget* window : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) window->close();
}

// Fills the disabled clock button with the current date and time to the minute.
void TForm1::Timer4Timer() { suiButton17->setText(album::ChineseDateTime(QDateTime::currentDateTime())); }

// ---- preview area and command sets ------------------------------------------

bool TForm1::hasValidTemplate() const { return album::HasValidTemplate(state_); }

// TemplateImport is the Edit set without import template (suiButton7), import lyrics (suiButton31)
// and picture clarity (suiButton26). Production holds the stop button and the output buttons,
// MPEG-4 included.
QList<QWidget*> TForm1::commandSet(album::CommandSet set) const {
    switch (set) {
    case album::CommandSet::Edit:
        return {suiButton7,  suiButton8,  suiButton29, suiButton30,  suiButton31, suiGroupBox3,
                suiButton26, suiButton27, suiButton28, suiGroupBox7, suiButton21, suiButton22,
                suiButton24, suiButton23, suiButton83, suiButton4,   suiButton10, suiButton18,
                suiButton19, suiButton11, suiButton16, suiButton1};
    case album::CommandSet::TemplateImport:
        return {suiButton8,  suiButton29, suiButton30, suiGroupBox3, suiButton27, suiButton28, suiGroupBox7,
                suiButton21, suiButton22, suiButton24, suiButton23,  suiButton83, suiButton4,  suiButton10,
                suiButton18, suiButton19, suiButton11, suiButton16,  suiButton1};
    case album::CommandSet::Production:
        return {suiButton3, suiButton2, suiButton12, suiButton13, suiButton14, suiButton20};
    }
    // Reached only for a value no case handles; nothing is switched then.
    return {};
}

// The pace box is refreshed afterwards because its enabled state follows the sync button, which
// these sets switch.
void TForm1::setCommandSet(album::CommandSet set, bool enabled) {
    for (QWidget* control : commandSet(set)) control->setEnabled(enabled);
    showPaceControl();
}

// Caption, tool tip and whether the pace can be changed come from PaceControlFor, given the album,
// the template check and the effects movie's frame count.
void TForm1::showPaceControl() {
    // Editable with the other album settings (the sync button is one of them).
    const album::PaceControl control =
        album::PaceControlFor(state_, hasValidTemplate(), preview_->xiao_guo_Flash->MovieFrames());
    PaceLabel->setText(control.caption);
    // Editable only when the pace applies and the sync button is enabled, so it follows the other
    // album settings.
    PaceBox->setEnabled(control.enabled && suiButton11->isEnabled());
    PaceBox->setToolTip(control.toolTip);
    PaceLabel->setToolTip(control.toolTip);
    // Looks the album's pace up by item data; a pace loaded from an album file that the choices
    // lack is appended once and then found on later calls.
    int index = PaceBox->findData(state_.pace);
    if (index < 0) {
        // Seconds from an album file that the list does not offer.
        PaceBox->addItem(album::PaceText(state_.pace), state_.pace);
        index = PaceBox->count() - 1;
    }
    // No handler runs for this change made from code.
    const QSignalBlocker quiet(PaceBox);
    PaceBox->setCurrentIndex(index);
}

// Stores the chosen pace string and recounts the album length with it.
void TForm1::PaceBoxChange(int index) {
    state_.pace = PaceBox->itemData(index).toString();
    RefreshAlbumLength();
}

// Label2 holds the album clock; the visible summary line is then redrawn from state.
void TForm1::showAlbumLength(const QString& clock) {
    Label2->setText(clock);
    showAlbumSummary();
}

void TForm1::showMusicLength(const QString& clock) {
    Label1->setText(clock);
    showAlbumSummary();
}

// Shows the template name, or "未导入" when there is no valid template, with the full native path as
// tool tip.
void TForm1::showAlbumSummary() {
    const bool withTemplate = hasValidTemplate();
    TemplateNameLabel->setText(withTemplate
                                   ? QStringLiteral("模板: %1").arg(QFileInfo(state_.templateFile).completeBaseName())
                                   : QStringLiteral("模板: 未导入"));
    TemplateNameLabel->setToolTip(withTemplate ? QDir::toNativeSeparators(state_.templateFile) : QString());
    // The album as the production would count it now: the photo part's
    // frames for the photos as they are (on a copy, which shares the album's
    // tables), the outro as its movie's frames.
    const int effectsFrames = preview_->xiao_guo_Flash->MovieFrames();
    // The recount runs on a copy so that showing the summary never changes the album; it is done
    // only with a valid template.
    album::AlbumState counted = state_;
    if (withTemplate) album::RefreshAlbumLength(counted, effectsFrames);
    // An outro counts only while an outro movie is set; otherwise it adds 0 frames.
    const int outroFrames = state_.outroMovie.isEmpty() ? 0 : state_.outroFrameCount;
    const long long frames = album::production::WholeAlbumFrames(counted, withTemplate, effectsFrames, outroFrames);
    AlbumLengthInfo->setText(album::production::AlbumLengthLine(frames, state_.musicSeconds));
    showPaceControl();
}

// ---- tables -----------------------------------------------------------------

int TForm1::selectedPhotoRow() const {
    // -1 when nothing is selected, otherwise the top-level index of the first selected row.
    const QList<QTreeWidgetItem*> selected = suiListView1->selectedItems();
    if (selected.isEmpty()) return -1;
    return suiListView1->indexOfTopLevelItem(selected.first());
}

// Any out-of-range row, -1 included, clears the selection.
void TForm1::selectPhotoRow(int row) {
    if (row < 0 || row >= suiListView1->topLevelItemCount()) {
        suiListView1->clearSelection();
        return;
    }
    QTreeWidgetItem* item = suiListView1->topLevelItem(row);
    suiListView1->setCurrentItem(item);
    item->setSelected(true);
}

// The selection is read before setRows clears it and is restored only if that row still exists.
// With row 4 selected and five photos cut to four, 4 is no longer below 4, so nothing stays
// selected.
void TForm1::ShowAlbumTables() {
    const int selected = selectedPhotoRow();
    QList<QStringList> rows;
    for (const album::PhotoRow& row : state_.photos) rows << QStringList{row.name, row.sourcePath};
    setRows(suiListView1, rows);
    // An empty list has nothing to scroll to: its columns alone do not call
    // for a scroll bar.
    suiListView1->setHorizontalScrollBarPolicy(rows.isEmpty() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (selected >= 0 && selected < state_.photos.size()) selectPhotoRow(selected);

    rows.clear();
    for (const album::CropRow& row : state_.crops)
        rows << QStringList{row.name, row.sourcePath, row.state, row.x, row.y, row.width, row.height};
    setRows(suiListView3, rows);

    rows.clear();
    for (const album::MusicRow& row : state_.music) rows << QStringList{row.name, row.path, row.duration};
    setRows(suiListView2, rows);
    suiListView2->setHorizontalScrollBarPolicy(rows.isEmpty() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    for (int i = 0; i < suiListView2->topLevelItemCount(); ++i)
        suiListView2->topLevelItem(i)->setTextAlignment(2, Qt::AlignCenter);

    rows.clear();
    for (const album::LyricRow& row : state_.lyrics) rows << QStringList{row.name, row.path};
    setRows(suiListView5, rows);
    rows.clear();
    for (const album::LyricLine& line : state_.lyricTimeline) rows << QStringList{line.timeTag, line.text};
    setRows(suiListView4, rows);

    // The three hidden lists are filled from the same loop, so line i of each belongs to group i.
    QStringList first, end, count;
    for (const album::GroupRow& group : state_.groups) {
        first << QString::number(group.first);
        end << QString::number(group.endFrame);
        count << QString::number(group.photoCount);
    }
    setRows(ListBox1, first);
    setRows(ListBox2, end);
    setRows(ListBox3, count);

    // The hidden edits take their values from state_ on every refresh.
    Edit1->setText(state_.framePoll);
    Edit2->setText(state_.previewFrameCount);
    Edit3->setText(state_.lyricClock);
    LRC_text->setText(state_.lyricKey);
    Z_P_J_J_Edit->setText(state_.photoWindowMode);
    // Ends with the summary, so length and template name follow every table change.
    showAlbumSummary();
}

// ---- full-screen preview ---------------------------------------------------------

void TForm1::FullScreenButtonClick() {
    // Created on first use with the preview's group box and this window as parent, then reused.
    if (!fullScreen_) fullScreen_ = new FullScreenPreview(preview_->suiGroupBox2, this);
    fullScreen_->showOver(screen());
}

// Only the preview panels install this filter, so any double-click on them opens the full-screen
// preview and is consumed before the panel sees it.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        FullScreenButtonClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- dropped files ---------------------------------------------------------------

namespace {

// Keeps only local file URLs; others are dropped, and data with no URLs gives an empty list.
QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

// The photo import button stands for all editing commands: when it is disabled, drags are not
// accepted.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Files are taken while the editing commands are; a playing preview or a
    // production refuses them as it refuses the buttons.
    if (started_ && suiButton4->isEnabled() && !localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// The same conditions are checked again, since the state may have changed between entering and
// dropping.
void TForm1::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (!started_ || !suiButton4->isEnabled() || files.isEmpty()) return;
    event->acceptProposedAction();
    // The drop's own event ends before the imports show their windows.
    QTimer::singleShot(0, this, [this, files] { importDroppedFiles(files); });
}

// SortDroppedFiles splits the files by kind; imports then run template, photos, songs, lyrics and
// intro, in that order.
void TForm1::importDroppedFiles(const QStringList& files) {
    const album::DroppedFiles sorted = album::SortDroppedFiles(files);
    // The template first: photos dropped with it are dealt into it.
    if (!sorted.templates.isEmpty()) importTemplateFile(sorted.templates.first());
    if (!sorted.photos.isEmpty()) importPhotoFiles(sorted.photos);
    if (!sorted.songs.isEmpty()) importSongFiles(sorted.songs);
    // Lyrics and the intro are handed to their feature windows, Form15 and Form11.
    if (!sorted.lyrics.isEmpty()) windows_.Form15->importLyricFiles(sorted.lyrics);
    if (!sorted.intros.isEmpty()) windows_.Form11->importIntroFile(sorted.intros.first());
    showAlbumSummary();
    // Refused are the unrecognised files plus every template and intro after the first, each
    // listed by file name only.
    QStringList refused;
    for (const QString& path : sorted.unknown) refused << QFileInfo(path).fileName();
    // One template and one intro at a time: the others are named.
    for (const QStringList* list : {&sorted.templates, &sorted.intros})
        for (qsizetype i = 1; i < list->size(); ++i) refused << QFileInfo(list->at(i)).fileName();
    if (!refused.isEmpty())
        pm::showMessage(this,
                        QStringLiteral("这些文件没有导入 (只能拖入照片, MP3/WAV 音乐, LRC 歌词, 一个模板(avi) "
                                       "和一个片头(mpg)):\n%1")
                            .arg(refused.join(u'\n')),
                        QStringLiteral("拖入文件"));
}

// ---- help ---------------------------------------------------------------------

void TForm1::suiButton25Click() {
    // Created once; later clicks raise and activate the same window instead of opening another.
    if (!help_) help_ = std::make_unique<HelpWindow>(this);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

// ---- album files ----------------------------------------------------------------

album::AlbumDocument TForm1::currentDocument() const {
    // The album file path is part of the document, so saving under a new path gives a new baseline
    // to compare with.
    album::AlbumDocument document = album::DocumentOfAlbum(state_);
    document.albumFile = albumFile_;
    return document;
}

// Always false before start-up.
bool TForm1::hasUnsavedChanges() const { return started_ && currentDocument() != savedDocument_; }

// Title "name *" followed by the caption; the mark shows only while the album differs from the
// baseline.
void TForm1::updateAlbumTitle() {
    const QString mark = hasUnsavedChanges() ? QStringLiteral(" *") : QString();
    setWindowTitle(QStringLiteral("%1%2 - %3").arg(album::AlbumTitleName(albumFile_), mark, kCaption));
}

// Nothing is written while openAlbumDocument rebuilds, as the album is half-built then.
void TForm1::AlbumWatchTimerTimer() {
    if (!started_ || rebuilding_) return;
    const album::AlbumDocument document = currentDocument();
    if (document != savedDocument_) {
        // The album as it is now, kept outside the work folder until it is
        // saved or the window closes normally.
        const QByteArray bytes = album::WriteAlbumDocument(document, album::RecoveryFilePath(), true);
        // The recovery file is rewritten only when its bytes change, and they are remembered only
        // after a successful write, so a failed write is tried again on the next tick.
        if (bytes != recoveryWritten_ && album::WriteRecoveryFile(document)) recoveryWritten_ = bytes;
    } else if (!recoveryWritten_.isEmpty()) {
        album::RemoveRecoveryFile();
        recoveryWritten_.clear();
    }
    updateAlbumTitle();
}

// Answer 0 saves and returns the save's result, so a cancelled save chooser stops the close or
// open. Answer 1 discards. Anything else, closing the question included, cancels.
bool TForm1::confirmUnsavedChanges() {
    if (!hasUnsavedChanges()) return true;
    const int answer =
        pm::askQuestion(this, album::kUnsavedQuestion.arg(album::AlbumTitleName(albumFile_)), album::kAlbumFileCaption,
                        {QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")});
    if (answer == 0) return SaveAlbumButtonClick();
    return answer == 1;
}

// On failure the error is shown and albumFile_ and the baseline stay unchanged. On success the
// baseline is this document with its new path, so the next comparison finds no change.
bool TForm1::saveAlbumTo(const QString& path) {
    album::AlbumDocument document = currentDocument();
    if (const pm::Status saved = album::SaveAlbumFile(path, document); !saved) {
        pm::showMessage(this, saved.error(), album::kAlbumFileCaption);
        return false;
    }
    albumFile_ = path;
    document.albumFile = path;
    savedDocument_ = document;
    album::RemoveRecoveryFile();
    recoveryWritten_.clear();
    updateAlbumTitle();
    return true;
}

// An album without a file goes through Save As.
bool TForm1::SaveAlbumButtonClick() {
    if (!started_) return false;
    if (albumFile_.isEmpty()) return SaveAlbumAsButtonClick();
    return saveAlbumTo(albumFile_);
}

// The chooser itself does not confirm a replacement. The album extension is added before the
// check, and only an existing path different from the current album file is asked about.
bool TForm1::SaveAlbumAsButtonClick() {
    if (!started_) return false;
    AlbumSaveDialog.FileName = albumFile_;
    if (!AlbumSaveDialog.Execute(this)) return false;
    const QString path = album::WithAlbumFileExtension(QFileInfo(AlbumSaveDialog.FileName).absoluteFilePath());
    if (path != albumFile_ && QFileInfo::exists(path) &&
        pm::askQuestion(this, QStringLiteral("%1 已经存在. 要替换它吗?").arg(QDir::toNativeSeparators(path)),
                        album::kAlbumFileCaption, {QStringLiteral("替换"), QStringLiteral("取消")}) != 0)
        return false;
    return saveAlbumTo(path);
}

// The chooser starts from the current album's folder when there is one.
void TForm1::OpenAlbumButtonClick() {
    if (!started_ || !confirmUnsavedChanges()) return;
    AlbumOpenDialog.FileName = albumFile_.isEmpty() ? QString() : QFileInfo(albumFile_).absolutePath();
    if (!AlbumOpenDialog.Execute(this)) return;
    const QString path = QFileInfo(AlbumOpenDialog.FileName).absoluteFilePath();
    // A file that cannot be read changes nothing.
    auto document = album::LoadAlbumFile(path);
    // An unreadable file leaves the current album as it was.
    if (!document) {
        pm::showMessage(this, document.error(), album::kAlbumFileCaption);
        return;
    }
    // The baseline is taken from the rebuilt window, not the file, so what the rebuild changed
    // does not count as unsaved.
    openAlbumDocument(*document, path);
    savedDocument_ = currentDocument();
    album::RemoveRecoveryFile();
    recoveryWritten_.clear();
    updateAlbumTitle();
}

// Stops preview and music, sets rebuilding_ and disables all commands. RebuildAlbum pumps events,
// so timers and clicks arrive during the rebuild.
void TForm1::openAlbumDocument(const album::AlbumDocument& document, const QString& path) {
    StopPreview();
    suiButton6Click();
    rebuilding_ = true;
    setCommandSet(album::CommandSet::Edit, false);
    setCommandSet(album::CommandSet::Production, false);
    QString musicLength = kZeroClock;
    album::RebuildSteps steps;
    steps.pump = [] { QCoreApplication::processEvents(); };
    steps.programFolder = programFolder();
    // musicLength is captured by reference; RebuildAlbum calls this during the rebuild, while this
    // function is still running. Player signals are blocked while the analysis window measures.
    steps.analyseMusic = [this, &musicLength](album::AlbumState&) {
        // Measured as the music command measures, in the analysis window.
        const QSignalBlocker quiet(WindowsMediaPlayer2);
        const album::MusicAnalysis analysis = windows_.Form4->AnalyseMusic(*WindowsMediaPlayer2);
        musicLength = analysis.musicLength;
        return analysis;
    };
    const album::RebuildReport report = album::RebuildAlbum(state_, document, steps);
    // The album file is set even when the report has something to tell.
    albumFile_ = path;

    // What the main window shows of the album, as the commands that built it
    // would have left it.
    const QString& workDir = state_.workDir;
    const bool withPhotos = !state_.photos.isEmpty();
    // With a valid template the effects movie is loaded from the numbered work copy kept in
    // state_; with photos it jumps to its last frame.
    if (hasValidTemplate()) {
        preview_->showTemplate(state_.templateFile, withPhotos);
        preview_->loadEffectsMovie(workDir + album::workfiles::effectsMovieCopy(state_.effectsMovieCopy.toInt()));
        if (withPhotos) preview_->xiao_guo_Flash->setFrameNum(preview_->xiao_guo_Flash->TotalFrames());
    } else {
        preview_->showWelcome(workDir + album::workfiles::WelcomeMovie);
        showAlbumLength(kZeroClock);
    }
    ShowPreviewPanel();
    // The outro movie is loaded from the next work copy and its length shown; without an outro the
    // zero clock is shown.
    if (!state_.outroMovie.isEmpty()) {
        preview_->Pian_Wei_FLASH->setMovie(album::NextOutroCopy(workDir, state_.previewOutroToggle));
        showOutroLength(album::FramesToClock(preview_->Pian_Wei_FLASH->TotalFrames()).joined());
    } else {
        showOutroLength(kZeroClock);
    }
    showIntroLength(album::FramesToClock(state_.introFrames).joined());
    showMusicLength(musicLength);
    ShowAlbumTables();
    // With photos the first row is selected; otherwise the selection is cleared.
    selectPhotoRow(withPhotos ? 0 : -1);
    RefreshPageStrip(true);
    showSelectedSlot();
    RefreshAlbumLength();
    // The output dialogs show the album's settings.
    const bool pal = state_.tvStandard == QLatin1String("PAL");
    windows_.Form9->suiRadioButton1->setChecked(pal);
    windows_.Form9->suiRadioButton2->setChecked(!pal);
    windows_.Form9->AspectWideRadio->setChecked(state_.discAspect == album::AspectWide);
    windows_.Form9->AspectStandardRadio->setChecked(state_.discAspect != album::AspectWide);
    windows_.Form17->ShowClarity(state_.pictureClarity);
    // Commands come back and rebuilding_ is cleared before the report is shown, so the message
    // appears over a usable window.
    setCommandSet(album::CommandSet::Edit, true);
    setCommandSet(album::CommandSet::Production, true);
    rebuilding_ = false;
    if (const QString told = report.message(); !told.isEmpty()) pm::showMessage(this, told, album::kAlbumFileCaption);
}

// An unreadable recovery file, or a declined offer, removes the file without changing the album.
void TForm1::offerRecovery() {
    if (!album::HasRecoveryFile()) return;
    auto document = album::LoadAlbumFile(album::RecoveryFilePath());
    if (!document) {
        album::RemoveRecoveryFile();
        return;
    }
    const int answer = pm::askQuestion(this, QStringLiteral("上次的相册没有保存, 程序就结束了."),
                                       album::kAlbumFileCaption, {album::kRestoreQuestion, QStringLiteral("不恢复")});
    if (answer != 0) {
        album::RemoveRecoveryFile();
        return;
    }
    // The restored album keeps its album file and stays unsaved until saved.
    const QString path = document->albumFile;
    openAlbumDocument(*document, path);
    // The baseline is the saved album file when it still loads, otherwise an empty document, so
    // the restored album reads as unsaved either way.
    savedDocument_ = album::AlbumDocument{};
    if (!path.isEmpty())
        if (auto saved = album::LoadAlbumFile(path)) savedDocument_ = *saved;
    // The path is set on the baseline too, so only content can differ from it.
    savedDocument_.albumFile = path;
    recoveryWritten_.clear();
    // With recoveryWritten_ cleared, this tick rewrites the recovery file at once and puts the
    // unsaved mark in the title.
    AlbumWatchTimerTimer();
}
