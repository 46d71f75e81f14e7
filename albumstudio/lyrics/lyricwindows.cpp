/*
 * Provides two modal dialogs. TForm15 previews lyrics, chooses songs and lyrics, imports and
 * deletes lyric files, and plays a song with its lines. TForm16 edits the album's lyric style.
 * prepareOpening must run before each exec of TForm15, since it refills both lists and reloads the
 * preview movie from the album state. Playing locks most controls. A timer then polls the hidden
 * player's position text and looks it up in the album's lyricTimeline. Stopping, closing or ending
 * the dialog restores the placeholder and unlocks. TForm16 writes each choice into the album's
 * lyric style and emits lyricVariableChanged. setStyleDialog routes that signal into TForm15's
 * preview.
 */
#include "lyrics/lyricwindows.h"

#include "lyrics/lrcparser.h"
#include "lyrics/lyrictimeline.h"
#include "media/mediaplayer.h"
#include "pm/message.h"
#include "shell/albumhost.h"
#include "shell/panels.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

using album::makeButton;

namespace {

using album::makeNamed;

// Used both as the dialog's title and as the caption of its messages.
const QString kLyricCaption = QStringLiteral("导入歌词");
const QString kNoSongsMessage = QStringLiteral("导入歌词前,先导入音乐.");
const QString kNoLyricCaption = QStringLiteral("没有导入歌词");
const QString kNoLyricMessage = QStringLiteral("没有导入歌词.");
// The line the idle lyric preview shows.
const QString kPlaceholderLine = QStringLiteral("这里显示歌词内容");

// The label is owned by its Qt parent, so callers may drop the returned pointer, as they all do
// here.
QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& bounds) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(bounds);
    return label;
}

// Control must offer setText and setGeometry, as the radio buttons and check boxes built with it
// do.
template <class Control>
Control* makeChoice(QWidget* parent, const char* name, const QString& caption, const QRect& bounds) {
    auto* control = makeNamed<Control>(parent, name);
    control->setText(caption);
    control->setGeometry(bounds);
    return control;
}

}  // namespace

// ---- TForm15 -----------------------------------------------------------------

TForm15::TForm15(album::AlbumHost& host)
    : QDialog(host.messageParent()), OpenDialog1(QStringLiteral("导入歌词(LRC)|*.lrc;"), true), host_(host) {
    setObjectName(QStringLiteral("Form15"));
    OpenDialog1.setKind(album::FileKind::Lyric);
    setWindowTitle(kLyricCaption);
    setModal(true);
    // The size is fixed because every child below is placed at absolute coordinates, with no
    // layout.
    setFixedSize(392, 430);

    suiPageControl1 = makeNamed<QTabWidget>(this, "suiPageControl1");
    suiPageControl1->setGeometry(8, 6, 376, 330);
    auto* previewPage = new QWidget;
    previewPage->setObjectName(QStringLiteral("previewPage"));
    suiPageControl1->addTab(previewPage, QStringLiteral("     歌词预览     "));
    ShockwaveFlash1 = makeNamed<TShockwaveFlash>(previewPage, "ShockwaveFlash1");
    // 352 by 288 is the same area the style dialog's position sliders span (1..352, 1..288).
    ShockwaveFlash1->setGeometry(10, 6, 352, 288);
    // The preview only shows: clicks and keys do not reach the movie.
    ShockwaveFlash1->setAttribute(Qt::WA_TransparentForMouseEvents);
    ShockwaveFlash1->setFocusPolicy(Qt::NoFocus);

    makeLabel(this, QStringLiteral("选择歌曲"), {10, 344, 56, 22});
    suiComboBox1 = makeNamed<QComboBox>(this, "suiComboBox1");
    suiComboBox1->setGeometry(68, 344, 120, 22);
    makeLabel(this, QStringLiteral("选择歌词"), {198, 344, 56, 22});
    suiComboBox2 = makeNamed<QComboBox>(this, "suiComboBox2");
    suiComboBox2->setGeometry(256, 344, 126, 22);

    suiButton1 = makeButton(this, "suiButton1", QStringLiteral("导入歌词"), {10, 372, 120, 24});
    suiButton2 = makeButton(this, "suiButton2", QStringLiteral("删除歌词"), {136, 372, 120, 24});
    suiButton4 = makeButton(this, "suiButton4", QStringLiteral("调整歌词"), {262, 372, 120, 24});
    suiButton5 = makeButton(this, "suiButton5", QStringLiteral("播放歌词"), {10, 400, 120, 24});
    suiButton6 = makeButton(this, "suiButton6", QStringLiteral("停止播放"), {136, 400, 120, 24});
    suiButton3 = makeButton(this, "suiButton3", QStringLiteral("返         回"), {262, 400, 120, 24});

    // The player is never shown. It supplies the song's sound and the position text that
    // Timer1Timer looks up.
    WindowsMediaPlayer1 = makeNamed<TWindowsMediaPlayer>(this, "WindowsMediaPlayer1");
    WindowsMediaPlayer1->setUiMode(QStringLiteral("none"));
    WindowsMediaPlayer1->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A 1 ms interval polls as often as the event loop allows. Timer1Timer returns early when the
    // line has not changed, so frequent ticks cost little.
    Timer1->setInterval(1);

    // suiButton3, the close button, sits last both on the form and in this table.
    const std::pair<QPushButton*, void (TForm15::*)()> handlers[] = {
        {suiButton1, &TForm15::suiButton1Click}, {suiButton2, &TForm15::suiButton2Click},
        {suiButton4, &TForm15::suiButton4Click}, {suiButton5, &TForm15::suiButton5Click},
        {suiButton6, &TForm15::suiButton6Click}, {suiButton3, &TForm15::suiButton3Click},
    };
    for (const auto& [button, handler] : handlers) connect(button, &QPushButton::clicked, this, handler);
    connect(Timer1, &QTimer::timeout, this, &TForm15::Timer1Timer);
}

// form16_ stays null until this is called, and suiButton4Click then does nothing. UniqueConnection
// keeps repeated calls with the same dialog from connecting the signal twice.
void TForm15::setStyleDialog(TForm16* form16) {
    form16_ = form16;
    connect(form16, &TForm16::lyricVariableChanged, this, &TForm15::setPreviewVariable, Qt::UniqueConnection);
}

// Refuses to open without songs. Otherwise it refreshes everything shown from the current state,
// because the same dialog object is reused across openings.
bool TForm15::prepareOpening() {
    const album::AlbumState& state = host_.state();
    if (state.music.isEmpty()) {
        pm::showMessage(host_.messageParent(), kNoSongsMessage, kLyricCaption);
        return false;
    }
    suiComboBox1->clear();
    for (const album::MusicRow& song : state.music) suiComboBox1->addItem(song.name);
    // Each opening starts on the first song, whatever was chosen before.
    suiComboBox1->setCurrentIndex(0);
    // Loaded afresh: the preview shows the style only once a style control
    // changes during this opening.
    ShockwaveFlash1->setMovie(state.workDir + album::workfiles::LyricPreviewMovie);
    // Set after the movie is loaded, so the new movie shows the placeholder.
    setPreviewVariable(album::LyricLineVariable, kPlaceholderLine);
    showLyricChoices();
    return true;
}

// Every variable change is followed by a redraw, so a stopped preview shows it at once. TForm16's
// style changes arrive here as well.
void TForm15::setPreviewVariable(const QString& name, const QString& value) {
    ShockwaveFlash1->SetVariable(name, value);
    RedrawMovie();
}

void TForm15::RedrawMovie() {
    // Moves the movie to its last frame and back to frame 0, so it passes through frames again and
    // draws with the new variable values.
    ShockwaveFlash1->setFrameNum(ShockwaveFlash1->TotalFrames());
    ShockwaveFlash1->setFrameNum(0);
}

void TForm15::showLyricChoices() {
    // Each lyric names the song it goes with; the item keeps its row.
    suiComboBox2->clear();
    const album::AlbumState& state = host_.state();
    // Only rows with a file are listed. Each item stores its lyric-list row, because item indices
    // skip the blank rows.
    for (const qsizetype row : album::LyricRowsWithFiles(state))
        suiComboBox2->addItem(album::LyricChoiceCaption(state, row), QVariant::fromValue(row));
    // The list shows each caption whole, song included, however narrow the box.
    suiComboBox2->view()->setMinimumWidth(suiComboBox2->view()->sizeHintForColumn(0) + 24);
    // With no lyrics the box stays empty and its current index is -1.
    if (suiComboBox2->count() > 0) suiComboBox2->setCurrentIndex(0);
}

qsizetype TForm15::chosenLyricRow() const {
    // Returns the stored lyric-list row, not the item index. It is -1 when nothing is chosen.
    if (suiComboBox2->currentIndex() < 0) return -1;
    return suiComboBox2->currentData().value<qsizetype>();
}

void TForm15::suiButton1Click() {
    // Cleared so the file dialog does not start from the last chosen name.
    OpenDialog1.FileName.clear();
    if (!OpenDialog1.Execute(this)) return;
    // Files is every file chosen together. The first becomes the timeline, and each one fills the
    // next song without lyrics.
    importLyricFiles(OpenDialog1.Files);
}

void TForm15::importLyricFiles(const QStringList& files) {
    const pm::Status imported = album::ImportLyricFiles(host_.state(), files);
    // The album tables are refreshed even when the import fails, since the failed read has already
    // emptied the timeline.
    host_.ShowAlbumTables();
    if (!imported) {
        pm::showMessage(this, imported.error(), kLyricCaption);
        return;
    }
    // The lyric choices are rebuilt only after a successful import.
    showLyricChoices();
}

void TForm15::suiButton2Click() {
    // An empty box has nothing to delete.
    if (suiComboBox2->count() == 0) return;
    // No lyric chosen (-1): nothing is removed.
    if (!album::DeleteLyricRow(host_.state(), chosenLyricRow())) return;
    host_.ShowAlbumTables();
    // Rebuilt because the deleted row must leave the list. Item indices then shift, while the
    // stored rows stay correct.
    showLyricChoices();
}

void TForm15::suiButton4Click() {
    // Without a style dialog set, the button does nothing.
    if (!form16_) return;
    // The controls are loaded from the current style before the modal dialog runs. Its choices
    // reach this preview live through lyricVariableChanged.
    form16_->showStyle();
    form16_->exec();
}

// The controls locked during play. suiButton6 stays enabled so that playing can be stopped.
QList<QWidget*> TForm15::playLockedControls() const {
    return {suiButton1, suiButton2, suiButton3, suiButton4, suiButton5, suiComboBox1, suiComboBox2};
}

void TForm15::suiButton5Click() {
    album::AlbumState& state = host_.state();
    if (suiComboBox2->count() == 0) {
        pm::showMessage(this, kNoLyricMessage, kNoLyricCaption);
        return;
    }
    const int song = suiComboBox1->currentIndex();
    // An out-of-range song returns before anything is locked or changed.
    if (song < 0 || song >= state.music.size()) return;
    for (QWidget* control : playLockedControls()) control->setEnabled(false);
    // The preview is blanked and shownLine_ cleared, so the first matching line is drawn even if
    // it equals the last line shown.
    setPreviewVariable(album::LyricLineVariable, QString());
    shownLine_.clear();
    // The lyric shown is the one chosen in "选择歌词". Preview and production
    // set LyricIndex back to the first song before their first frame, so the
    // choice made here changes nothing of theirs.
    if (chosenLyricRow() >= 0) state.lyricIndex = int(chosenLyricRow());
    // On a parse error the controls are unlocked and the placeholder restored, returning the
    // dialog to its idle look. The timeline is left empty.
    if (const pm::Status parsed = album::ParseLyricFile(state); !parsed) {
        for (QWidget* control : playLockedControls()) control->setEnabled(true);
        setPreviewVariable(album::LyricLineVariable, kPlaceholderLine);
        pm::showMessage(this, parsed.error(), kLyricCaption);
        return;
    }
    // The song comes from the song box, independently of the lyric box, so the choice of lyric
    // decides the lines and the choice of song decides the sound.
    WindowsMediaPlayer1->setURL(state.music.at(song).path);
    WindowsMediaPlayer1->play();
    Timer1->start();
}

void TForm15::Timer1Timer() {
    // FindLyricLine matches this text as a prefix of each tag's caption. A line is found only when
    // the player's position text begins the tag in the same form.
    const QString key = WindowsMediaPlayer1->currentPositionString();
    const album::LyricLine* row = album::FindLyricLine(host_.state().lyricTimeline, key);
    // Redrawn only when the line changes: the picture would be the same.
    if (!row || row->text == shownLine_) return;
    // Remembered so that later ticks with the same line return early.
    shownLine_ = row->text;
    setPreviewVariable(album::LyricLineVariable, row->text);
}

void TForm15::suiButton6Click() {
    // May run when nothing plays, as it does on every close. It then only restores the placeholder
    // and enables the controls.
    setPreviewVariable(album::LyricLineVariable, kPlaceholderLine);
    shownLine_.clear();
    for (QWidget* control : playLockedControls()) control->setEnabled(true);
    // The timer is stopped before the player, so no tick reads the position of a stopped song.
    Timer1->stop();
    WindowsMediaPlayer1->stop();
}

// close() ends the dialog through QDialog's closing path, which reaches the done override below.
void TForm15::suiButton3Click() { close(); }

// Always allows closing, after stopping any playback.
bool TForm15::FormCloseQuery() {
    suiButton6Click();
    return true;
}

// Overridden so that every way the dialog ends (accept, reject or close) stops the timer and
// player first.
void TForm15::done(int result) {
    FormCloseQuery();
    QDialog::done(result);
}

// ---- TForm16 -----------------------------------------------------------------

TForm16::TForm16(album::AlbumHost& host) : QDialog(host.messageParent()), host_(host) {
    setObjectName(QStringLiteral("Form16"));
    setWindowTitle(QStringLiteral("调整歌词"));
    setModal(true);
    // Fixed for the same reason as the lyric dialog: children use absolute geometry.
    setFixedSize(330, 170);

    suiPageControl1 = makeNamed<QTabWidget>(this, "suiPageControl1");
    suiPageControl1->setGeometry(6, 6, 318, 158);
    // Pages become tabs in call order, which sets the tab order.
    auto addPage = [this](const char* name, const QString& caption) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        suiPageControl1->addTab(page, caption);
        return page;
    };
    QWidget* positionPage = addPage("positionPage", QStringLiteral("歌词位置"));
    QWidget* colourPage = addPage("colourPage", QStringLiteral("歌词颜色"));
    QWidget* fontPage = addPage("fontPage", QStringLiteral("歌词字体"));
    QWidget* sizePage = addPage("sizePage", QStringLiteral("歌词大小"));
    // Kept as a member because its page and tab are disabled below.
    movePage = addPage("movePage", QStringLiteral("歌词移动"));

    suiRadioButton1 =
        makeChoice<QRadioButton>(positionPage, "suiRadioButton1", QStringLiteral("歌词居左"), {20, 16, 120, 22});
    suiRadioButton2 =
        makeChoice<QRadioButton>(positionPage, "suiRadioButton2", QStringLiteral("歌词居中"), {20, 44, 120, 22});
    suiRadioButton3 =
        makeChoice<QRadioButton>(positionPage, "suiRadioButton3", QStringLiteral("歌词居右"), {20, 72, 120, 22});

    suiComboBox2 = makeNamed<QComboBox>(colourPage, "suiComboBox2");
    suiComboBox2->setGeometry(20, 20, 200, 22);
    // Items follow kColors' order, so the box index is the item ChooseLyricColor takes.
    suiComboBox2->addItems(album::LyricColorItems());
    // An outline keeps the line readable on light and dark pictures alike.
    OutlineCheckBox = makeChoice<QCheckBox>(colourPage, "OutlineCheckBox",
                                            QStringLiteral("歌词描边 (在任何画面上都清楚)"), {20, 56, 270, 22});

    // The weight choice sits in a box of its own, so that it does not
    // exclude the check boxes' page mates.
    auto* weightBox = new QGroupBox(fontPage);
    weightBox->setGeometry(10, 6, 140, 100);
    suiRadioButton6 = makeChoice<QRadioButton>(weightBox, "suiRadioButton6", QStringLiteral("标准"), {10, 16, 110, 22});
    suiRadioButton7 = makeChoice<QRadioButton>(weightBox, "suiRadioButton7", QStringLiteral("粗体"), {10, 46, 110, 22});
    suiCheckBox1 = makeChoice<QCheckBox>(fontPage, "suiCheckBox1", QStringLiteral("斜体"), {170, 22, 110, 22});
    suiCheckBox2 = makeChoice<QCheckBox>(fontPage, "suiCheckBox2", QStringLiteral("下划线"), {170, 52, 110, 22});

    suiComboBox1 = makeNamed<QComboBox>(sizePage, "suiComboBox1");
    suiComboBox1->setGeometry(20, 20, 100, 22);
    // Item i is size i + 3, matching ChooseLyricSize and ChoicesOfLyricStyle.
    suiComboBox1->addItems(album::LyricSizeItems());

    makeLabel(movePage, QStringLiteral("左右移动"), {10, 16, 60, 22});
    suiTrackBar1 = makeNamed<QSlider>(movePage, "suiTrackBar1");
    suiTrackBar1->setOrientation(Qt::Horizontal);
    suiTrackBar1->setGeometry(74, 16, 220, 22);
    // The ranges span the preview's 352 by 288 movie area.
    suiTrackBar1->setRange(1, 352);
    makeLabel(movePage, QStringLiteral("上下移动"), {10, 56, 60, 22});
    suiTrackBar2 = makeNamed<QSlider>(movePage, "suiTrackBar2");
    suiTrackBar2->setOrientation(Qt::Horizontal);
    suiTrackBar2->setGeometry(74, 56, 220, 22);
    suiTrackBar2->setRange(1, 288);
    // The position is shown, never changed.
    suiTrackBar1->setEnabled(false);
    suiTrackBar2->setEnabled(false);
    movePage->setEnabled(false);
    // The tab is disabled too, so the page cannot be opened.
    suiPageControl1->setTabEnabled(suiPageControl1->indexOf(movePage), false);

    // Only the user's own choices change the style; showStyle sets the
    // controls without a signal of these.
    const std::pair<QRadioButton*, void (TForm16::*)()> radios[] = {
        {suiRadioButton1, &TForm16::suiRadioButton1Click}, {suiRadioButton2, &TForm16::suiRadioButton2Click},
        {suiRadioButton3, &TForm16::suiRadioButton3Click}, {suiRadioButton6, &TForm16::suiRadioButton6Click},
        {suiRadioButton7, &TForm16::suiRadioButton7Click},
    };
    // Clicking one radio button unchecks its mates, but only the clicked one emits clicked. Each
    // choice therefore sends exactly one variable.
    for (const auto& [radio, handler] : radios) connect(radio, &QRadioButton::clicked, this, handler);
    connect(suiCheckBox1, &QCheckBox::clicked, this, &TForm16::suiCheckBox1Click);
    connect(suiCheckBox2, &QCheckBox::clicked, this, &TForm16::suiCheckBox2Click);
    // activated is emitted only for the user's pick, not for setCurrentIndex, so showStyle's
    // assignments send nothing.
    connect(suiComboBox1, &QComboBox::activated, this, &TForm16::suiComboBox1Change);
    connect(suiComboBox2, &QComboBox::activated, this, &TForm16::suiComboBox2Change);
    connect(OutlineCheckBox, &QCheckBox::clicked, this, &TForm16::OutlineCheckBoxClick);
}

// Sets every control from the stored style. None of the connected signals fire.
void TForm16::showStyle() {
    const album::LyricStyleChoices choices = album::ChoicesOfLyricStyle(host_.state().lyricStyle);
    // Auto-exclusive radio buttons cannot be unchecked one by one. Exclusivity is switched off
    // around each uncheck and switched back on after.
    for (QRadioButton* radio : {suiRadioButton1, suiRadioButton2, suiRadioButton3}) {
        // An alignment none of the three shows none checked.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    if (choices.alignment) {
        switch (*choices.alignment) {
        case album::LyricAlignment::Left:
            suiRadioButton1->setChecked(true);
            break;
        case album::LyricAlignment::Center:
            suiRadioButton2->setChecked(true);
            break;
        case album::LyricAlignment::Right:
            suiRadioButton3->setChecked(true);
            break;
        }
    }
    // -1 for a colour not offered leaves the box showing no item.
    suiComboBox2->setCurrentIndex(choices.colorItem);
    (choices.weight == album::LyricWeight::Bold ? suiRadioButton7 : suiRadioButton6)->setChecked(true);
    suiCheckBox1->setChecked(choices.italic);
    suiCheckBox2->setChecked(choices.underline);
    OutlineCheckBox->setChecked(choices.outline);
    // -1 for a size outside 3..80 leaves the box showing no item.
    suiComboBox1->setCurrentIndex(choices.sizeItem);
    // The slider clamps to its range, so a stored 0 shows as 1.
    suiTrackBar1->setValue(choices.x);
    suiTrackBar2->setValue(choices.y);
}

// Every choice ends here. The value is already stored in the style, and the signal forwards the
// same variable to the connected preview.
void TForm16::changed(const album::FlashVariable& variable) {
    emit lyricVariableChanged(variable.name, variable.value);
}

// Each handler stores its value in the album's style and forwards the returned variable.
void TForm16::suiRadioButton1Click() {
    changed(album::ChooseLyricAlignment(host_.state().lyricStyle, album::LyricAlignment::Left));
}
void TForm16::suiRadioButton2Click() {
    changed(album::ChooseLyricAlignment(host_.state().lyricStyle, album::LyricAlignment::Center));
}
void TForm16::suiRadioButton3Click() {
    changed(album::ChooseLyricAlignment(host_.state().lyricStyle, album::LyricAlignment::Right));
}
void TForm16::suiRadioButton6Click() {
    changed(album::ChooseLyricWeight(host_.state().lyricStyle, album::LyricWeight::Standard));
}
void TForm16::suiRadioButton7Click() {
    changed(album::ChooseLyricWeight(host_.state().lyricStyle, album::LyricWeight::Bold));
}
void TForm16::suiCheckBox1Click() {
    // clicked is emitted after the state changes, so isChecked gives the new state.
    changed(album::ChooseLyricItalic(host_.state().lyricStyle, suiCheckBox1->isChecked()));
}
void TForm16::suiCheckBox2Click() {
    changed(album::ChooseLyricUnderline(host_.state().lyricStyle, suiCheckBox2->isChecked()));
}
void TForm16::suiComboBox1Change() {
    // An item out of range stores and sends nothing.
    if (const auto variable = album::ChooseLyricSize(host_.state().lyricStyle, suiComboBox1->currentIndex()))
        changed(*variable);
}
void TForm16::suiComboBox2Change() {
    // The outline colour is sent but not stored. ApplyLyricStyle derives it again from the stored
    // colour.
    if (const auto variable = album::ChooseLyricColor(host_.state().lyricStyle, suiComboBox2->currentIndex())) {
        changed(*variable);
        // The outline's colour follows the letters' (dark around light).
        changed({QStringLiteral("LRC_miaobianyanse"), album::LyricOutlineColor(variable->value)});
    }
}
void TForm16::OutlineCheckBoxClick() {
    // Only the outline flag is stored and sent. Its colour depends on the text colour alone.
    changed(album::ChooseLyricOutline(host_.state().lyricStyle, OutlineCheckBox->isChecked()));
}
