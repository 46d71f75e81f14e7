#include "shell/mainwindow.h"

#include "media/mediaplayer.h"
#include "music/synclength.h"
#include "photos/cropeditor.h"
#include "photos/deletewindows.h"
#include "photos/pages.h"
#include "photos/photoimportwindow.h"
#include "pm/message.h"
#include "shell/helpwindow.h"
#include "shell/startup.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"
#include "templates/dealphotos.h"
#include "templates/templateformat.h"
#include "templates/templateimportwindow.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

namespace album {

void ClickableGroupBox::mousePressEvent(QMouseEvent* event) {
    QGroupBox::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit clicked();
}

void ClickableGroupBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QGroupBox::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

ScrollBox::ScrollBox(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    // The panels show movies only; clicks go to what lies beneath them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScrollBox::placeAt(const QPoint& topLeft) {
    move(topLeft);
    fitToContent();
}

void ScrollBox::fitToContent() {
    QRect bounds;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        bounds = bounds.united(child->geometry());
    resize(bounds.isEmpty() ? QSize(0, 0) : QSize(bounds.right() + 1, bounds.bottom() + 1));
}

bool ScrollBox::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    }
    return QFrame::event(event);
}

bool ScrollBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) fitToContent();
    return QFrame::eventFilter(watched, event);
}

}  // namespace album

namespace {

const QString kCaption = QStringLiteral("《Pelmaro》2012 －V8.0");
// The designed client area is 647 x 511; the page strip (653 wide) and the
// lyric, intro/outro and MPEG-4 buttons lie below the music list.
constexpr int kClientWidth = 657;
constexpr int kClientHeight = 694;
const QString kBrowseCaption = QStringLiteral("浏览照片");
const QString kZeroClock = QStringLiteral("00:00:00");

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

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

QLabel* makeClockLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(kZeroClock, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

album::ScrollBox* makePanel(QWidget* parent, const char* name) {
    auto* panel = new album::ScrollBox(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->hide();
    return panel;
}

template <class Control>
Control* makeControl(QWidget* parent, const char* name) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

void setRows(QTreeWidget* list, const QList<QStringList>& rows) {
    list->clear();
    QList<QTreeWidgetItem*> items;
    for (const QStringList& row : rows) items << new QTreeWidgetItem(row);
    list->addTopLevelItems(items);
}

void setRows(QListWidget* list, const QStringList& rows) {
    list->clear();
    list->addItems(rows);
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      OpenDialog1(QStringLiteral("选择照片(jpg)|*.jpg;"), true),
      OpenDialog2(QStringLiteral("选择音乐(mp3,wav)|*.mp3;*.wav"), true),
      OpenDialog3(QStringLiteral("选择模板|*.avi")),
      SaveDialog1(QStringLiteral("保存位置"), false, true) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    buildLayout();
    FormCreate();
    Timer4->start();
    Timer4Timer();
}

TForm1::~TForm1() = default;

void TForm1::buildLayout() {
    suiForm1 = new QWidget(this);
    suiForm1->setObjectName(QStringLiteral("suiForm1"));
    suiForm1->setGeometry(0, 0, kClientWidth, kClientHeight);
    QWidget* form = suiForm1;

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
    suiGroupBox3 = makeControl<QGroupBox>(form, "suiGroupBox3");
    suiGroupBox3->setTitle(QStringLiteral("照片列表"));
    suiGroupBox3->setGeometry(4, 72, 385, 229);
    suiListView1 = makeList(suiGroupBox3, "suiListView1", {QStringLiteral("照片名称"), QStringLiteral("照片位置")},
                            {200, 300});
    suiListView1->setGeometry(5, 18, 375, 205);
    connect(suiListView1, &QTreeWidget::itemDoubleClicked, this, &TForm1::suiListView1DblClick);

    // Preview area with its seven panels.
    suiGroupBox2 = makeControl<QGroupBox>(form, "suiGroupBox2");
    suiGroupBox2->setGeometry(392, 80, 252, 188);
    ScrollBox13 = makePanel(suiGroupBox2, "ScrollBox13");
    jian_jie = makeControl<TShockwaveFlash>(ScrollBox13, "jian_jie");
    ScrollBox1 = makePanel(suiGroupBox2, "ScrollBox1");
    liu_lan_zhao_pian = makeControl<TShockwaveFlash>(ScrollBox1, "liu_lan_zhao_pian");
    ScrollBox9 = makePanel(suiGroupBox2, "ScrollBox9");
    WindowsMediaPlayer1 = makeControl<TWindowsMediaPlayer>(ScrollBox9, "WindowsMediaPlayer1");
    WindowsMediaPlayer1->setUiMode(QStringLiteral("none"));
    // Every caller plays or stops the background video itself after giving it
    // a file.
    WindowsMediaPlayer1->setAutoStart(false);
    ScrollBox10 = makePanel(suiGroupBox2, "ScrollBox10");
    xiao_guo_Flash = makeControl<TShockwaveFlash>(ScrollBox10, "xiao_guo_Flash");
    ScrollBox11 = makePanel(suiGroupBox2, "ScrollBox11");
    WindowsMediaPlayer3 = makeControl<TWindowsMediaPlayer>(ScrollBox11, "WindowsMediaPlayer3");
    WindowsMediaPlayer3->setUiMode(QStringLiteral("none"));
    WindowsMediaPlayer3->setAutoStart(false);
    ScrollBox12 = makePanel(suiGroupBox2, "ScrollBox12");
    Pian_Wei_FLASH = makeControl<TShockwaveFlash>(ScrollBox12, "Pian_Wei_FLASH");
    ScrollBox14 = makePanel(suiGroupBox2, "ScrollBox14");
    Image2 = makeControl<QLabel>(ScrollBox14, "Image2");
    connect(liu_lan_zhao_pian, &TShockwaveFlash::OnFSCommand, this, &TForm1::liu_lan_zhao_pianFSCommand);

    TrackBar1 = makeControl<QSlider>(form, "TrackBar1");
    TrackBar1->setOrientation(Qt::Horizontal);
    TrackBar1->setTickPosition(QSlider::NoTicks);
    TrackBar1->setGeometry(384, 272, 265, 8);
    TrackBar1->setEnabled(false);
    Label5 = makeClockLabel(form, "Label5");
    QFont elapsedFont(QStringLiteral("Arial"));
    elapsedFont.setPixelSize(16);
    elapsedFont.setBold(true);
    Label5->setFont(elapsedFont);
    Label5->move(406, 283);
    Label5->adjustSize();
    suiButton1 = makeButton(form, "suiButton1", QStringLiteral("播放"), {496, 280, 65, 20});
    suiButton3 = makeButton(form, "suiButton3", QStringLiteral("停止"), {570, 280, 65, 20});

    suiButton8 = makeButton(form, "suiButton8", QStringLiteral("浏览照片"), {4, 302, 80, 25});
    suiButton29 = makeButton(form, "suiButton29", QStringLiteral("删除照片"), {88, 302, 80, 25});
    suiButton30 = makeButton(form, "suiButton30", QStringLiteral("删除全部照片"), {172, 302, 80, 25});
    suiButton17 = makeButton(form, "suiButton17", QString(), {264, 302, 377, 25});
    suiButton17->setEnabled(false);

    // Music list.
    suiGroupBox1 = makeControl<QGroupBox>(form, "suiGroupBox1");
    suiGroupBox1->setTitle(QStringLiteral("音乐列表"));
    suiGroupBox1->setGeometry(4, 328, 639, 148);
    suiListView2 = makeList(suiGroupBox1, "suiListView2",
                            {QStringLiteral("音乐名称"), QStringLiteral("音乐位置"), QStringLiteral("音乐时间")},
                            {100, 300, 100});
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
    suiButton9 = makeButton(form, "suiButton9", QStringLiteral("动态效果预览"), {4, 541, 352, 22});
    suiButton9->setEnabled(false);

    suiGroupBox7 = makeControl<QGroupBox>(form, "suiGroupBox7");
    suiGroupBox7->setGeometry(2, 566, 653, 101);
    PageStripBackground = makeButton(suiGroupBox7, "PageStripBackground", QString(), {0, 0, 653, 101});
    PageStripBackground->setEnabled(false);
    const int slotLefts[] = {2, 95, 187, 280, 373, 466, 559};
    const char* boxNames[] = {"suiGroupBox8",  "suiGroupBox9",  "suiGroupBox10", "suiGroupBox11",
                              "suiGroupBox12", "suiGroupBox13", "suiGroupBox14"};
    const char* panelNames[] = {"ScrollBox2", "ScrollBox3", "ScrollBox4", "ScrollBox5",
                                "ScrollBox6", "ScrollBox7", "ScrollBox8"};
    const char* movieNames[] = {"ShockwaveFlash1", "ShockwaveFlash2", "ShockwaveFlash3", "ShockwaveFlash4",
                                "ShockwaveFlash5", "ShockwaveFlash6", "ShockwaveFlash7"};
    album::ClickableGroupBox** boxes[] = {&suiGroupBox8,  &suiGroupBox9,  &suiGroupBox10, &suiGroupBox11,
                                          &suiGroupBox12, &suiGroupBox13, &suiGroupBox14};
    album::ScrollBox** panels[] = {&ScrollBox2, &ScrollBox3, &ScrollBox4, &ScrollBox5,
                                   &ScrollBox6, &ScrollBox7, &ScrollBox8};
    TShockwaveFlash** movies[] = {&ShockwaveFlash1, &ShockwaveFlash2, &ShockwaveFlash3, &ShockwaveFlash4,
                                  &ShockwaveFlash5, &ShockwaveFlash6, &ShockwaveFlash7};
    void (TForm1::*clicks[])() = {&TForm1::suiGroupBox8Click,  &TForm1::suiGroupBox9Click,
                                  &TForm1::suiGroupBox10Click, &TForm1::suiGroupBox11Click,
                                  &TForm1::suiGroupBox12Click, &TForm1::suiGroupBox13Click,
                                  &TForm1::suiGroupBox14Click};
    void (TForm1::*doubleClicks[])() = {&TForm1::suiGroupBox8DblClick,  &TForm1::suiGroupBox9DblClick,
                                        &TForm1::suiGroupBox10DblClick, &TForm1::suiGroupBox11DblClick,
                                        &TForm1::suiGroupBox12DblClick, &TForm1::suiGroupBox13DblClick,
                                        &TForm1::suiGroupBox14DblClick};
    for (int k = 0; k < 7; ++k) {
        auto* box = makeControl<album::ClickableGroupBox>(suiGroupBox7, boxNames[k]);
        box->setGeometry(slotLefts[k], 20, k == 2 ? 92 : 91, 67);
        box->setCursor(Qt::PointingHandCursor);
        auto* panel = makeControl<album::ScrollBox>(box, panelNames[k]);
        auto* movie = makeControl<TShockwaveFlash>(panel, movieNames[k]);
        panel->show();
        connect(box, &album::ClickableGroupBox::clicked, this, clicks[k]);
        connect(box, &album::ClickableGroupBox::doubleClicked, this, doubleClicks[k]);
        *boxes[k] = box;
        *panels[k] = panel;
        *movies[k] = movie;
    }
    suiButton21 = makeButton(form, "suiButton21", QStringLiteral("上一页"), {4, 670, 100, 20});
    suiButton22 = makeButton(form, "suiButton22", QStringLiteral("下一页"), {108, 670, 100, 20});
    suiButton83 = makeButton(form, "suiButton83", QStringLiteral("浏览照片"), {212, 670, 100, 20});
    suiButton24 = makeButton(form, "suiButton24", QStringLiteral("删除"), {316, 670, 100, 20});
    suiButton23 = makeButton(form, "suiButton23", QStringLiteral("全部删除"), {420, 670, 100, 20});

    // Hidden state: the length labels, tables, cells and the music player.
    suiImagePanel1 = makeControl<QFrame>(form, "suiImagePanel1");
    suiImagePanel1->hide();
    Label2 = makeClockLabel(suiImagePanel1, "Label2");
    Label1 = makeClockLabel(suiImagePanel1, "Label1");
    Label3 = makeClockLabel(suiImagePanel1, "Label3");
    Label6 = makeClockLabel(suiImagePanel1, "Label6");
    Edit1 = makeHiddenEdit(form, "Edit1");
    Edit2 = makeHiddenEdit(form, "Edit2");
    Edit3 = makeHiddenEdit(form, "Edit3");
    LRC_text = makeHiddenEdit(form, "LRC_text");
    Z_P_J_J_Edit = makeHiddenEdit(form, "Z_P_J_J_Edit");
    ListBox1 = makeHiddenListBox(form, "ListBox1");
    ListBox2 = makeHiddenListBox(form, "ListBox2");
    ListBox3 = makeHiddenListBox(form, "ListBox3");
    suiListView3 = makeList(form, "suiListView3",
                            {QStringLiteral("照片名称"), QStringLiteral("照片位置"), QStringLiteral("剪辑状态"),
                             QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                             QStringLiteral("height")},
                            {});
    suiListView3->hide();
    suiListView4 = makeList(form, "suiListView4", {QStringLiteral("位置"), QStringLiteral("歌词")}, {});
    suiListView4->hide();
    suiListView5 = makeList(form, "suiListView5", {QStringLiteral("歌词名称"), QStringLiteral("歌词位置")}, {});
    suiListView5->hide();
    suiGroupBox15 = makeControl<QGroupBox>(form, "suiGroupBox15");
    suiGroupBox15->setTitle(QStringLiteral("LRC 歌词处理"));
    suiGroupBox15->hide();
    suiListView6 = makeList(suiGroupBox15, "suiListView6", {QStringLiteral("序号"), QStringLiteral("歌词")}, {});
    suiListBox1 = makeHiddenListBox(suiGroupBox15, "suiListBox1");
    suiListBox2 = makeHiddenListBox(suiGroupBox15, "suiListBox2");
    suiListBox3 = makeHiddenListBox(suiGroupBox15, "suiListBox3");
    WindowsMediaPlayer2 = makeControl<TWindowsMediaPlayer>(form, "WindowsMediaPlayer2");
    WindowsMediaPlayer2->hide();

    auto makeTimer = [this](const char* name, int interval) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(interval);
        return timer;
    };
    Timer1 = makeTimer("Timer1", 1);
    Timer2 = makeTimer("Timer2", 1);
    Timer3 = makeTimer("Timer3", 1);
    Timer4 = makeTimer("Timer4", 1000);
    Timer6 = makeTimer("Timer6", 1);
    connect(Timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);

    const std::pair<QPushButton*, void (TForm1::*)()> handlers[] = {
        {suiButton7, &TForm1::suiButton7Click},   {suiButton4, &TForm1::suiButton4Click},
        {suiButton18, &TForm1::suiButton18Click}, {suiButton8, &TForm1::suiButton8Click},
        {suiButton83, &TForm1::suiButton83Click}, {suiButton21, &TForm1::suiButton21Click},
        {suiButton22, &TForm1::suiButton22Click}, {suiButton29, &TForm1::suiButton29Click},
        {suiButton30, &TForm1::suiButton30Click}, {suiButton24, &TForm1::suiButton24Click},
        {suiButton23, &TForm1::suiButton23Click}, {suiButton25, &TForm1::suiButton25Click},
        {suiButton1, &TForm1::suiButton1Click},   {suiButton3, &TForm1::suiButton3Click},
    };
    for (const auto& [button, handler] : handlers) connect(button, &QPushButton::clicked, this, handler);
}

void TForm1::FormCreate() { setAttribute(Qt::WA_StaticContents); }

QString TForm1::programFolder() { return QCoreApplication::applicationDirPath(); }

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
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Start-up runs once the window is on screen, so its messages have a parent.
    QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::placePreviewContent(QWidget* content, album::ScrollBox* panel) {
    content->setGeometry(QRect(QPoint(0, 0), suiGroupBox2->size()));
    panel->placeAt(QPoint(0, 0));
}

void TForm1::FormShow() {
    // The work folder: found, cleaned of the previous run's files, and the
    // album set to its start values. Without one the program ends.
    const album::StartupOutcome outcome =
        album::PrepareWorkFolder(state_, [] { QCoreApplication::processEvents(); });
    if (!outcome.ok) {
        pm::showMessage(this, outcome.message, kCaption);
        close();
        return;
    }
    const QString& workDir = state_.workDir;

    // The preview area: the welcome movie in front, the browse panel ready.
    placePreviewContent(jian_jie, ScrollBox13);
    jian_jie->setMovie(workDir + album::workfiles::WelcomeMovie);
    jian_jie->setFocus();
    showPanelInFront(ScrollBox13);
    placePreviewContent(liu_lan_zhao_pian, ScrollBox1);
    ScrollBox1->hide();

    // The seven empty thumbnails.
    suiGroupBox8->setFocus();
    for (TShockwaveFlash* movie : slotMovies()) {
        movie->setGeometry(QRect(QPoint(0, 0), suiGroupBox8->size()));
        movie->setMovie(workDir + album::workfiles::EmptySlotMovie);
        movie->setFocus();
    }

    Image2->move(0, 0);
    ScrollBox14->placeAt(QPoint(0, 0));
    ShowAlbumTables();
    started_ = true;
}

bool TForm1::FormCloseQuery() { return true; }

void TForm1::FormClose() { suiButton3Click(); }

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

void TForm1::Timer4Timer() {
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    suiButton17->setText(locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
                         locale.toString(now.time(), QLocale::LongFormat));
}

// ---- preview area and command sets ------------------------------------------

bool TForm1::hasValidTemplate() const {
    return state_.hasValidTemplate(album::templateformat::ExpectedSignature());
}

void TForm1::showPanelInFront(album::ScrollBox* panel) {
    panel->show();
    panel->raise();
}

void TForm1::ShowPreviewPanel() {
    album::ScrollBox* chosen = !hasValidTemplate()        ? ScrollBox13
                               : !state_.photos.isEmpty() ? ScrollBox10
                                                          : ScrollBox9;
    for (album::ScrollBox* panel : {ScrollBox13, ScrollBox10, ScrollBox9, ScrollBox1, ScrollBox11})
        if (panel != chosen) panel->hide();
    showPanelInFront(chosen);
}

QList<QWidget*> TForm1::EditCommandSet() const {
    return {suiButton7,  suiButton8,  suiButton29, suiButton30, suiButton31, suiGroupBox3,
            suiButton26, suiButton27, suiButton28, suiGroupBox7, suiButton21, suiButton22,
            suiButton24, suiButton23, suiButton83, suiButton4,  suiButton10, suiButton18,
            suiButton19, suiButton11, suiButton16, suiButton1};
}

QList<QWidget*> TForm1::TemplateImportCommandSet() const {
    return {suiButton8,  suiButton29, suiButton30, suiGroupBox3, suiButton27, suiButton28, suiGroupBox7,
            suiButton21, suiButton22, suiButton24, suiButton23,  suiButton83, suiButton4,  suiButton10,
            suiButton18, suiButton19, suiButton11, suiButton16,  suiButton1};
}

QList<QWidget*> TForm1::ProductionCommands() const {
    return {suiButton3, suiButton2, suiButton12, suiButton13, suiButton14, suiButton20};
}

void TForm1::SetEditCommandSet(bool enabled) {
    for (QWidget* control : EditCommandSet()) control->setEnabled(enabled);
}

void TForm1::SetTemplateImportCommandSet(bool enabled) {
    for (QWidget* control : TemplateImportCommandSet()) control->setEnabled(enabled);
}

void TForm1::SetProductionCommands(bool enabled) {
    for (QWidget* control : ProductionCommands()) control->setEnabled(enabled);
}

void TForm1::RefreshAlbumLength() {
    if (!hasValidTemplate()) return;
    Label2->setText(album::RefreshAlbumLength(state_, xiao_guo_Flash->TotalFrames()));
}

// ---- tables -----------------------------------------------------------------

int TForm1::selectedPhotoRow() const {
    const QList<QTreeWidgetItem*> selected = suiListView1->selectedItems();
    if (selected.isEmpty()) return -1;
    return suiListView1->indexOfTopLevelItem(selected.first());
}

void TForm1::selectPhotoRow(int row) {
    if (row < 0 || row >= suiListView1->topLevelItemCount()) {
        suiListView1->clearSelection();
        return;
    }
    QTreeWidgetItem* item = suiListView1->topLevelItem(row);
    suiListView1->setCurrentItem(item);
    item->setSelected(true);
}

void TForm1::ShowAlbumTables() {
    const int selected = selectedPhotoRow();
    QList<QStringList> rows;
    for (const album::PhotoRow& row : state_.photos) rows << QStringList{row.name, row.sourcePath};
    setRows(suiListView1, rows);
    if (selected >= 0 && selected < state_.photos.size()) selectPhotoRow(selected);

    rows.clear();
    for (const album::CropRow& row : state_.crops)
        rows << QStringList{row.name, row.sourcePath, row.state, row.x, row.y, row.width, row.height};
    setRows(suiListView3, rows);

    rows.clear();
    for (const album::MusicRow& row : state_.music) rows << QStringList{row.name, row.path, row.duration};
    setRows(suiListView2, rows);
    for (int i = 0; i < suiListView2->topLevelItemCount(); ++i)
        suiListView2->topLevelItem(i)->setTextAlignment(2, Qt::AlignCenter);

    rows.clear();
    for (const album::LyricRow& row : state_.lyrics) rows << QStringList{row.name, row.path};
    setRows(suiListView5, rows);
    rows.clear();
    for (const album::LyricLine& line : state_.lyricTimeline) rows << QStringList{line.timeTag, line.text};
    setRows(suiListView4, rows);

    QStringList first, end, count;
    for (const album::GroupRow& group : state_.groups) {
        first << QString::number(group.first);
        end << QString::number(group.endFrame);
        count << QString::number(group.photoCount);
    }
    setRows(ListBox1, first);
    setRows(ListBox2, end);
    setRows(ListBox3, count);

    Edit1->setText(state_.framePoll);
    Edit2->setText(state_.previewFrameCount);
    Edit3->setText(state_.lyricClock);
    LRC_text->setText(state_.lyricKey);
    Z_P_J_J_Edit->setText(state_.photoWindowMode);
}

// ---- the page strip -----------------------------------------------------------

void TForm1::RefreshPageStrip(bool reload) {
    const QString& workDir = state_.workDir;
    const QString reloadFile = reload ? album::PrepareStripReload(workDir) : QString();
    const QList<album::SlotMovie> movies = album::StripMovies(workDir, state_.pageIndex);
    const QList<TShockwaveFlash*> controls = slotMovies();
    for (int k = 0; k < controls.size(); ++k) {
        if (reload && movies[k].isPhoto) controls[k]->setMovie(reloadFile);
        controls[k]->setMovie(movies[k].path);
    }
    if (reload) album::FinishStripReload(workDir);
}

void TForm1::suiButton22Click() {
    if (state_.photos.isEmpty()) return;
    const QList<QWidget*> controls{suiGroupBox7, suiButton21, suiButton22};
    for (QWidget* control : controls) control->setEnabled(false);
    const album::PageTurn turn = album::NextPage(int(state_.photos.size()), state_.pageIndex);
    state_.pageIndex = turn.pageIndex;
    if (turn.refresh) RefreshPageStrip(false);
    for (QWidget* control : controls) control->setEnabled(true);
    if (!turn.message.isEmpty()) pm::showMessage(this, turn.message, kBrowseCaption);
}

void TForm1::suiButton21Click() {
    if (state_.photos.isEmpty()) return;
    const QList<QWidget*> controls{suiGroupBox7, suiButton21, suiButton22};
    for (QWidget* control : controls) control->setEnabled(false);
    const album::PageTurn turn = album::PreviousPage(int(state_.photos.size()), state_.pageIndex);
    state_.pageIndex = turn.pageIndex;
    if (turn.refresh) RefreshPageStrip(false);
    for (QWidget* control : controls) control->setEnabled(true);
    if (!turn.message.isEmpty()) pm::showMessage(this, turn.message, kBrowseCaption);
}

void TForm1::selectSlot(int slot) { state_.selectedSlot = slot; }

void TForm1::browseSlot(int slot) {
    if (state_.photos.isEmpty()) return;
    const int page = album::EffectivePage(int(state_.photos.size()), state_.pageIndex);
    browsePhoto(album::kSlotsPerPage * page + slot, true);
}

void TForm1::browsePhoto(int n, bool stopPlayers) {
    liu_lan_zhao_pian->setMovie(album::PrepareBrowse(state_, n));
    showPanelInFront(ScrollBox1);
    for (album::ScrollBox* panel : {ScrollBox13, ScrollBox9, ScrollBox10, ScrollBox11}) panel->hide();
    if (stopPlayers) {
        xiao_guo_Flash->Stop();
        WindowsMediaPlayer1->pause();
    }
}

void TForm1::suiGroupBox8Click() { selectSlot(1); }
void TForm1::suiGroupBox9Click() { selectSlot(2); }
void TForm1::suiGroupBox10Click() { selectSlot(3); }
void TForm1::suiGroupBox11Click() { selectSlot(4); }
void TForm1::suiGroupBox12Click() { selectSlot(5); }
void TForm1::suiGroupBox13Click() { selectSlot(6); }
void TForm1::suiGroupBox14Click() { selectSlot(7); }
void TForm1::suiGroupBox8DblClick() { browseSlot(1); }
void TForm1::suiGroupBox9DblClick() { browseSlot(2); }
void TForm1::suiGroupBox10DblClick() { browseSlot(3); }
void TForm1::suiGroupBox11DblClick() { browseSlot(4); }
void TForm1::suiGroupBox12DblClick() { browseSlot(5); }
void TForm1::suiGroupBox13DblClick() { browseSlot(6); }
void TForm1::suiGroupBox14DblClick() { browseSlot(7); }

void TForm1::suiButton83Click() {
    if (state_.photos.isEmpty()) return;
    const int page = album::EffectivePage(int(state_.photos.size()), state_.pageIndex);
    browsePhoto(album::kSlotsPerPage * page + state_.selectedSlot, false);
}

void TForm1::suiListView1DblClick() {
    const int row = selectedPhotoRow();
    if (row < 0) return;
    browsePhoto(row + 1, true);
}

void TForm1::suiButton8Click() {
    const int row = selectedPhotoRow();
    if (state_.photos.isEmpty() || row < 0) return;
    browsePhoto(row + 1, true);
}

void TForm1::liu_lan_zhao_pianFSCommand(const QString& command, const QString&) {
    if (const std::optional<int> count = album::PictureRequest(command))
        album::DealPhotos(state_.workDir, *count, state_.photoCursor);
}

// ---- template and photo import ----------------------------------------------

void TForm1::suiButton7Click() {
    OpenDialog3.FileName.clear();
    OpenDialog3.FileName = programFolder() + u'/' + album::installfiles::SampleTemplate;
    if (!OpenDialog3.Execute(this)) return;
    windows_.Form14->setTemplatePath(OpenDialog3.FileName);
    windows_.Form14->exec();
}

void TForm1::suiButton4Click() {
    OpenDialog1.FileName.clear();
    if (!OpenDialog1.Execute(this)) return;
    state_.pageIndex = 0;
    state_.photoWindowMode = QStringLiteral("dao_ru_zhao_pian");
    Z_P_J_J_Edit->setText(state_.photoWindowMode);
    TMainForm* importWindow = windows_.MainForm;
    importWindow->setWindowTitle(QStringLiteral("正在导入照片,请稍后..."));
    importWindow->setFiles(OpenDialog1.Files);
    importWindow->exec();

    RefreshPageStrip(true);
    if (hasValidTemplate()) {
        // The background video is the template in force (the chooser may name
        // a later file that was refused).
        WindowsMediaPlayer1->setGeometry(QRect(QPoint(0, 0), suiGroupBox2->size()));
        WindowsMediaPlayer1->setURL(state_.templateFile);
        WindowsMediaPlayer1->stop();
        ScrollBox9->placeAt(QPoint(0, 0));
        placePreviewContent(xiao_guo_Flash, ScrollBox10);
        for (album::ScrollBox* panel : {ScrollBox1, ScrollBox13, ScrollBox11, ScrollBox9}) panel->hide();
        showPanelInFront(ScrollBox10);
        state_.photoCursor = 0;
        album::DealPhotos(state_);
        RefreshAlbumLength();
    }
    const QStringList unreadable = importWindow->unreadableFiles();
    if (!unreadable.isEmpty())
        pm::showMessage(this,
                        QStringLiteral("以下照片无法读取, 已用默认图片代替:\n%1").arg(unreadable.join(u'\n')),
                        QStringLiteral("导入照片"));
}

// ---- deletion -----------------------------------------------------------------

void TForm1::finishSingleDeletion() {
    state_.pageIndex = 0;
    const QList<QWidget*> controls{suiGroupBox7, suiButton21, suiButton22};
    for (QWidget* control : controls) control->setEnabled(false);
    RefreshPageStrip(true);
    for (QWidget* control : controls) control->setEnabled(true);
    if (hasValidTemplate()) RefreshAlbumLength();
    if (state_.photos.isEmpty()) Label2->setText(kZeroClock);
}

void TForm1::suiButton29Click() {
    if (selectedPhotoRow() < 0) return;
    xiao_guo_Flash->Stop();
    WindowsMediaPlayer1->play();
    WindowsMediaPlayer1->stop();
    windows_.Form5->exec();
    ShowAlbumTables();
    ShowPreviewPanel();
    finishSingleDeletion();
}

void TForm1::suiButton24Click() {
    if (!state_.photos.isEmpty()) {
        const int page = album::EffectivePage(int(state_.photos.size()), state_.pageIndex);
        state_.deleteIndex = album::kSlotsPerPage * page + state_.selectedSlot - 1;
        xiao_guo_Flash->Stop();
        WindowsMediaPlayer1->pause();
        windows_.Form7->exec();
        ShowAlbumTables();
    }
    ShowPreviewPanel();
    if (hasValidTemplate()) {
        if (!state_.photos.isEmpty()) {
            WindowsMediaPlayer1->stop();
        } else {
            xiao_guo_Flash->Stop();
            WindowsMediaPlayer1->play();
        }
    }
    finishSingleDeletion();
}

void TForm1::deleteAllPhotos(bool fromStrip) {
    if (fromStrip) {
        WindowsMediaPlayer1->pause();
    } else {
        WindowsMediaPlayer1->play();
        WindowsMediaPlayer1->stop();
    }
    xiao_guo_Flash->Stop();
    if (!state_.photos.isEmpty()) windows_.Form6->exec();
    state_.photos.clear();
    state_.crops.clear();
    ShowAlbumTables();
    if (!hasValidTemplate()) {
        showPanelInFront(ScrollBox13);
        for (album::ScrollBox* panel : {ScrollBox1, ScrollBox10, ScrollBox9, ScrollBox11}) panel->hide();
    } else {
        for (album::ScrollBox* panel : {ScrollBox13, ScrollBox1, ScrollBox10, ScrollBox11}) panel->hide();
        showPanelInFront(ScrollBox9);
        if (fromStrip) {
            xiao_guo_Flash->Stop();
            WindowsMediaPlayer1->play();
        }
    }
    for (TShockwaveFlash* movie : slotMovies()) movie->setMovie(state_.workDir + album::workfiles::EmptySlotMovie);
    Label2->setText(kZeroClock);
}

void TForm1::suiButton30Click() { deleteAllPhotos(false); }

void TForm1::suiButton23Click() { deleteAllPhotos(true); }

// ---- crop editor, help, preview -------------------------------------------------

void TForm1::suiButton18Click() {
    if (state_.photos.isEmpty()) {
        pm::showMessage(this, QStringLiteral("没有照片可以剪辑, 请先导入照片."), QStringLiteral("照片剪辑"));
        return;
    }
    windows_.Form3->setWindowState(windows_.Form3->windowState() | Qt::WindowMaximized);
    windows_.Form3->exec();
}

void TForm1::suiButton25Click() {
    if (!help_) help_ = std::make_unique<HelpWindow>(this);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void TForm1::suiButton1Click() {
    // What the preview's start does to the panels, the photos and the command
    // gating; the frame-by-frame preview itself is driven elsewhere.
    if (!hasValidTemplate()) {
        ShowPreviewPanel();
        return;
    }
    if (state_.photos.isEmpty()) {
        ShowPreviewPanel();
        SetEditCommandSet(false);
        xiao_guo_Flash->Stop();
        WindowsMediaPlayer1->play();
        return;
    }
    SetEditCommandSet(false);
    state_.photoCursor = 0;
    album::DealPhotos(state_);
    state_.previewFrameCount = QStringLiteral("-1");
    Edit2->setText(state_.previewFrameCount);
    TrackBar1->setValue(0);
    ShowPreviewPanel();
    xiao_guo_Flash->setFrameNum(xiao_guo_Flash->TotalFrames());
    xiao_guo_Flash->Play();
    suiButton3->setEnabled(true);
    SetProductionCommands(true);
}

void TForm1::suiButton3Click() {
    TrackBar1->setValue(0);
    xiao_guo_Flash->SetVariable(QStringLiteral("LRC_geci"), QString());
    state_.lyricKey.clear();
    state_.lyricClock = QStringLiteral("-1");
    LRC_text->setText(state_.lyricKey);
    Edit3->setText(state_.lyricClock);
    ShowPreviewPanel();
    if (!hasValidTemplate()) return;
    SetEditCommandSet(true);
    if (!state_.photos.isEmpty()) {
        state_.photoCursor = 0;
        WindowsMediaPlayer1->stop();
        WindowsMediaPlayer3->stop();
        Timer3->stop();
        Timer2->stop();
        Timer6->stop();
        xiao_guo_Flash->Stop();
        xiao_guo_Flash->setFrameNum(0);
        Label5->setText(kZeroClock);
    } else {
        xiao_guo_Flash->Stop();
        xiao_guo_Flash->setFrameNum(0);
        WindowsMediaPlayer1->stop();
    }
}
