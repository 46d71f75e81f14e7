#pragma once
// The album maker's main window: every command starts from one of its buttons,
// its lists show the album's photos and songs, its preview area shows the
// movies, and it keeps the album's tables (album::AlbumState) on show.
//
// Only the main window's own files (its construction and shell commands in
// shell/, its handlers next to their features) and the place that builds the
// windows include this header; the build defines ALBUM_MAIN_WINDOW_FILES for
// them alone. Feature windows reach the main window through album::AlbumHost.
#ifndef ALBUM_MAIN_WINDOW_FILES
#error "mainwindow.h belongs to the main window's own files; feature windows use shell/albumhost.h"
#endif

#include "preview/previewsteps.h"
#include "shell/albumfile.h"
#include "shell/albumhost.h"
#include "shell/albumstate.h"
#include "shell/filechooser.h"
#include "shell/panels.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTimer;
class QTreeWidget;
class TShockwaveFlash;
class TWindowsMediaPlayer;

class PreviewArea;
class FullScreenPreview;
namespace pm {
class WorkFolderLock;
}
namespace album {
struct PageTurn;
}
class PreviewSoundTrack;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TForm10;
class TForm11;
class TForm12;
class TForm14;
class TForm15;
class TForm16;
class TForm17;
class TMainForm;
class TfrmMain;
class HelpWindow;

// The windows the main window opens; each takes the main window as its
// AlbumHost.
struct FeatureWindows {
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;
    TForm5* Form5 = nullptr;
    TForm6* Form6 = nullptr;
    TForm7* Form7 = nullptr;
    TForm8* Form8 = nullptr;
    TfrmMain* frmMain = nullptr;
    TForm9* Form9 = nullptr;
    TForm10* Form10 = nullptr;
    TForm11* Form11 = nullptr;
    TForm12* Form12 = nullptr;
    TForm14* Form14 = nullptr;
    TForm15* Form15 = nullptr;
    TForm16* Form16 = nullptr;
    TMainForm* MainForm = nullptr;
    TForm17* Form17 = nullptr;
};

class TForm1 : public QWidget, public album::AlbumHost {
    Q_OBJECT
public:
    // Builds the window, then its feature windows through `makeWindows`,
    // which receives this window as their host: once the constructor returns
    // every window exists and is wired.
    using FeatureWindowFactory = std::function<FeatureWindows(album::AlbumHost& host)>;
    explicit TForm1(const FeatureWindowFactory& makeWindows);
    ~TForm1() override;

    // True once the start-up sequence has run and found a usable work folder.
    bool started() const { return started_; }
    const FeatureWindows& featureWindows() const { return windows_; }
    // The preview's rules and figures, for tests and benchmarks.
    const album::PreviewPlayback& previewPlayback() const { return playback_; }

    // --- AlbumHost -----------------------------------------------------------
    album::AlbumState& state() override { return state_; }
    // Shows every table of the album state in its list, and the hidden cells
    // in their edits. The photo list keeps its selected row where it can.
    void ShowAlbumTables() override;
    // Album length label by the sync mode (needs a valid template).
    void RefreshAlbumLength() override;
    // Sets the effects movie's pace to the album's (EffectsTimingOf).
    void applyEffectsPace();
    void showAlbumLength(const QString& clock) override;
    void showIntroLength(const QString& clock) override;
    void showOutroLength(const QString& clock) override;
    // Shows `clock` as the music's length.
    void showMusicLength(const QString& clock);
    // The template's name and the length line, from the album as it is now.
    void showAlbumSummary();
    // The pace control as the album and the loaded template allow it.
    void showPaceControl();
    void PaceBoxChange(int index);
    // Reloads the seven thumbnails of the page `PageIndex`; with reload every
    // photo slot is pointed at another file first, so it loads afresh.
    void RefreshPageStrip(bool reload) override;
    void setCommandSet(album::CommandSet set, bool enabled) override;
    PreviewArea& previewArea() override { return *preview_; }
    void StartPreview() override { suiButton1Click(); }
    void StopPreview() override { suiButton3Click(); }
    int selectedPhotoRow() const override;
    void selectPhotoRow(int row) override;
    QWidget* messageParent() override { return this; }
    QString programFolder() const override;

    // --- the preview area and the command sets ---------------------------
    // Shows the panel the album state calls for (welcome, effects or
    // background video) in front and hides the other two, the browse and the
    // intro panel.
    void ShowPreviewPanel();
    bool hasValidTemplate() const;
    // The controls of a command set, in their order.
    QList<QWidget*> commandSet(album::CommandSet set) const;
    QList<QWidget*> EditCommandSet() const { return commandSet(album::CommandSet::Edit); }
    QList<QWidget*> TemplateImportCommandSet() const { return commandSet(album::CommandSet::TemplateImport); }
    QList<QWidget*> ProductionCommands() const { return commandSet(album::CommandSet::Production); }
    // Switches the 22 editing controls off or on together.
    void SetEditCommandSet(bool enabled) { setCommandSet(album::CommandSet::Edit, enabled); }

    // --- controls (designer names, also their objectName) ----------------
    QPushButton* suiButton1 = nullptr;   // 播放
    QPushButton* suiButton2 = nullptr;   // AVI
    QPushButton* suiButton3 = nullptr;   // 停止
    QPushButton* suiButton4 = nullptr;   // 导入照片
    QPushButton* suiButton5 = nullptr;   // 播放音乐
    QPushButton* suiButton6 = nullptr;   // 停止播放
    QPushButton* suiButton7 = nullptr;   // 导入模板
    QPushButton* suiButton8 = nullptr;   // 浏览照片
    QPushButton* suiButton9 = nullptr;   // 动态效果预览
    QPushButton* suiButton10 = nullptr;  // 导入音乐
    QPushButton* suiButton11 = nullptr;  // 同步效果
    QPushButton* suiButton12 = nullptr;  // VCD
    QPushButton* suiButton13 = nullptr;  // SVCD
    QPushButton* suiButton14 = nullptr;  // DVD
    QPushButton* suiButton16 = nullptr;  // 电视制式
    QPushButton* suiButton17 = nullptr;  // date and time
    QPushButton* suiButton18 = nullptr;  // 照片剪辑
    QPushButton* suiButton19 = nullptr;  // 片头片尾
    QPushButton* suiButton20 = nullptr;  // MPEG-4
    QPushButton* suiButton21 = nullptr;  // 上一页
    QPushButton* suiButton22 = nullptr;  // 下一页
    QPushButton* suiButton23 = nullptr;  // 全部删除
    QPushButton* suiButton24 = nullptr;  // 删除
    QPushButton* suiButton25 = nullptr;  // 使用帮助
    QPushButton* suiButton26 = nullptr;  // 画面清晰度
    QPushButton* suiButton27 = nullptr;  // 删除音乐
    QPushButton* suiButton28 = nullptr;  // 删除全部音乐
    QPushButton* suiButton29 = nullptr;  // 删除照片
    QPushButton* suiButton30 = nullptr;  // 删除全部照片
    QPushButton* suiButton31 = nullptr;  // 导入歌词
    QPushButton* suiButton83 = nullptr;  // 浏览照片 (page strip)

    // The album file commands.
    QPushButton* OpenAlbumButton = nullptr;    // 打开相册
    QPushButton* SaveAlbumButton = nullptr;    // 保存相册
    QPushButton* SaveAlbumAsButton = nullptr;  // 另存为...

    // What the album is: the loaded template's name, the lengths of the whole
    // album and of the music; and the preview over the whole screen.
    QLabel* TemplateNameLabel = nullptr;
    QLabel* AlbumLengthInfo = nullptr;
    QLabel* PaceLabel = nullptr;              // "每张照片", or the seconds the music gives
    QComboBox* PaceBox = nullptr;             // the pace: the template's own, 快, 中, 慢, seconds
    QPushButton* FullScreenButton = nullptr;  // 全屏预览

    QWidget* suiForm1 = nullptr;
    QLabel* ProgramTitle = nullptr;     // the program's name in the band above the commands
    QGroupBox* suiGroupBox1 = nullptr;  // music list
    QGroupBox* suiGroupBox3 = nullptr;  // photo list
    QGroupBox* suiGroupBox7 = nullptr;  // PageStrip
    QPushButton* PageStripBackground = nullptr;
    // A frame drawn over the page strip's selected slot, above its thumbnail.
    QFrame* SelectedSlotFrame = nullptr;
    album::ClickableGroupBox* suiGroupBox8 = nullptr;
    album::ClickableGroupBox* suiGroupBox9 = nullptr;
    album::ClickableGroupBox* suiGroupBox10 = nullptr;
    album::ClickableGroupBox* suiGroupBox11 = nullptr;
    album::ClickableGroupBox* suiGroupBox12 = nullptr;
    album::ClickableGroupBox* suiGroupBox13 = nullptr;
    album::ClickableGroupBox* suiGroupBox14 = nullptr;
    QGroupBox* suiGroupBox15 = nullptr;  // LRC 歌词处理 (hidden)

    QTreeWidget* suiListView1 = nullptr;  // PhotoList
    QTreeWidget* suiListView2 = nullptr;  // music list
    QTreeWidget* suiListView3 = nullptr;  // crop table (hidden)
    QTreeWidget* suiListView4 = nullptr;  // lyric timeline (hidden)
    QTreeWidget* suiListView5 = nullptr;  // lyric list (hidden)
    QTreeWidget* suiListView6 = nullptr;  // LRC working list (hidden)
    QListWidget* ListBox1 = nullptr;      // group first numbers (hidden)
    QListWidget* ListBox2 = nullptr;      // GroupEndFrame (hidden)
    QListWidget* ListBox3 = nullptr;      // GroupPhotoCount (hidden)
    QListWidget* suiListBox1 = nullptr;
    QListWidget* suiListBox2 = nullptr;
    QListWidget* suiListBox3 = nullptr;

    QLineEdit* Edit1 = nullptr;         // FramePoll
    QLineEdit* Edit2 = nullptr;         // PreviewFrameCount
    QLineEdit* Edit3 = nullptr;         // lyric clock
    QLineEdit* LRC_text = nullptr;      // lyric key
    QLineEdit* Z_P_J_J_Edit = nullptr;  // PhotoWindowMode

    QFrame* suiImagePanel1 = nullptr;
    QLabel* Label2 = nullptr;  // AlbumLengthLabel
    QLabel* Label1 = nullptr;  // music length
    QLabel* Label3 = nullptr;  // intro length
    QLabel* Label6 = nullptr;  // outro length

    TWindowsMediaPlayer* WindowsMediaPlayer2 = nullptr;  // music player (hidden)

    // The page strip's slots: panel ScrollBox (k + 1) with ShockwaveFlash k.
    album::ScrollBox* ScrollBox2 = nullptr;
    album::ScrollBox* ScrollBox3 = nullptr;
    album::ScrollBox* ScrollBox4 = nullptr;
    album::ScrollBox* ScrollBox5 = nullptr;
    album::ScrollBox* ScrollBox6 = nullptr;
    album::ScrollBox* ScrollBox7 = nullptr;
    album::ScrollBox* ScrollBox8 = nullptr;
    TShockwaveFlash* ShockwaveFlash1 = nullptr;
    TShockwaveFlash* ShockwaveFlash2 = nullptr;
    TShockwaveFlash* ShockwaveFlash3 = nullptr;
    TShockwaveFlash* ShockwaveFlash4 = nullptr;
    TShockwaveFlash* ShockwaveFlash5 = nullptr;
    TShockwaveFlash* ShockwaveFlash6 = nullptr;
    TShockwaveFlash* ShockwaveFlash7 = nullptr;
    // Slot k (1 ... 7) at index k - 1.
    QList<album::ClickableGroupBox*> slotBoxes() const;
    QList<album::ScrollBox*> slotPanels() const;
    QList<TShockwaveFlash*> slotMovies() const;

    album::OpenDialog OpenDialog1;  // photos
    album::OpenDialog OpenDialog2;  // music
    album::OpenDialog OpenDialog3;  // templates
    album::OpenDialog SaveDialog1;  // output file

    album::OpenDialog AlbumOpenDialog;  // album files to open
    album::OpenDialog AlbumSaveDialog;  // album files to save as

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    QTimer* Timer4 = nullptr;
    QTimer* Timer6 = nullptr;
    // Looks at the album every second: the title's unsaved mark and the
    // recovery file follow it.
    QTimer* AlbumWatchTimer = nullptr;

    // The album file the album was opened from or last saved as ("" for none).
    const QString& albumFile() const { return albumFile_; }
    // True when the album differs from what its album file (or, without one,
    // the empty album) holds.
    bool hasUnsavedChanges() const;

    // The full-screen preview window (made on first use), or nullptr.
    FullScreenPreview* fullScreenPreview() const { return fullScreen_; }

    // Imports `files` as the commands of the same name do after their
    // chooser: photos, songs, one template. Dropped files take these paths.
    void importPhotoFiles(const QStringList& files);
    void importSongFiles(const QStringList& files);
    void importTemplateFile(const QString& path);
    // Imports dropped files by kind, as the buttons do; a file of no known
    // kind is named in a message.
    void importDroppedFiles(const QStringList& files);

public slots:
    // The window's life and the shell commands (shell/mainwindow.cpp).
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void Timer4Timer();
    void suiButton25Click();  // help
    void FullScreenButtonClick();

    // Album files (shell/mainwindow.cpp).
    void OpenAlbumButtonClick();
    // Both return true when the album was saved.
    bool SaveAlbumButtonClick();
    bool SaveAlbumAsButtonClick();
    void AlbumWatchTimerTimer();

    // Templates (templates/templatecommands.cpp).
    void suiButton7Click();  // import a template

    // Photos: import, crop, browse, pages, deletion (photos/photocommands.cpp).
    void suiButton4Click();   // import photos
    void suiButton18Click();  // crop editor
    void suiButton8Click();   // browse the selected row
    void suiButton83Click();  // browse the selected slot
    void suiListView1DblClick();
    void suiButton21Click();  // previous page
    void suiButton22Click();  // next page
    void suiButton29Click();  // delete the selected row
    void suiButton30Click();  // delete all (list)
    void suiButton24Click();  // delete the selected slot
    void suiButton23Click();  // delete all (strip)
    void suiGroupBox8Click();
    void suiGroupBox9Click();
    void suiGroupBox10Click();
    void suiGroupBox11Click();
    void suiGroupBox12Click();
    void suiGroupBox13Click();
    void suiGroupBox14Click();
    void suiGroupBox8DblClick();
    void suiGroupBox9DblClick();
    void suiGroupBox10DblClick();
    void suiGroupBox11DblClick();
    void suiGroupBox12DblClick();
    void suiGroupBox13DblClick();
    void suiGroupBox14DblClick();
    void liu_lan_zhao_pianFSCommand(const QString& command, const QString& args);

    // Music list and sync mode (music/musiccommands.cpp).
    void suiButton10Click();  // import songs
    void suiButton5Click();   // play the selected song
    void suiListView2DblClick();
    void suiButton6Click();   // stop the music player
    void suiButton27Click();  // delete the selected song
    void suiButton28Click();  // delete all songs
    void suiButton11Click();  // the sync mode dialog
    void WindowsMediaPlayer2PlayStateChange(int newState);
    void Timer1Timer();

    // Lyrics (lyrics/lyriccommands.cpp).
    void suiButton31Click();  // lyrics

    // Intro and outro (introoutro/introoutrocommands.cpp).
    void suiButton19Click();  // intro and outro

    // Preview playback (preview/previewcommands.cpp).
    void suiButton1Click();  // play
    void suiButton3Click();  // stop
    void Timer2Timer();      // the intro plays
    void Timer3Timer();      // the photo part: one step per frame change
    void Timer6Timer();      // the outro plays
    void xiao_guo_FlashFSCommand(const QString& command, const QString& args);

    // Production (production/productioncommands.cpp).
    void suiButton2Click();   // AVI
    void suiButton12Click();  // VCD
    void suiButton13Click();  // SVCD
    void suiButton14Click();  // DVD
    void suiButton20Click();  // MPEG-4
    void suiButton16Click();  // TV standard
    void suiButton26Click();  // picture clarity

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A double-click anywhere on the preview opens the full-screen preview.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void connectHandlers();
    void selectSlot(int slot);
    // Turns the page strip by `turnFrom` (NextPage or PreviousPage).
    void turnPage(album::PageTurn (*turnFrom)(int photoCount, int pageIndex));
    // Marks the page strip's selected slot (SelectedSlot) with a frame.
    void showSelectedSlot();
    void browseSlot(int slot);
    // Browses photo n in the preview area; `stopPlayers` stops the effects
    // movie and pauses the background player as well.
    void browsePhoto(int n, bool stopPlayers);
    // The common ending of the two single deletions.
    void finishSingleDeletion();
    void deleteAllPhotos(bool fromStrip);
    // Selected row of the music list, or -1.
    int selectedMusicRow() const;
    // Measures every song in the analysis window and shows the music length.
    void analyseMusic();
    void connectMusicHandlers();
    void connectPreviewHandlers();
    // The photo part's start after the intro or at once; its frame steps.
    void StartEffectPlayback();
    void showFrameStep(const album::PreviewStep& step);
    void finishPreviewToIdle();
    // One production in `format` ("AVI", "VCD", "SVCD", "DVD", "MP4"): the
    // checks, the save chooser, the production window, then "制作完成".
    void StartProduction(const QString& format);
    // Album files: asks before unsaved changes are lost (false: the user
    // cancelled); saves to `path`; rebuilds the album of `document` and shows
    // it; offers the recovery file at start-up; shows the album's name and
    // its unsaved mark in the title.
    bool confirmUnsavedChanges();
    bool saveAlbumTo(const QString& path);
    void openAlbumDocument(const album::AlbumDocument& document, const QString& path);
    void offerRecovery();
    void updateAlbumTitle();
    album::AlbumDocument currentDocument() const;

    album::AlbumState state_;
    album::PreviewPlayback playback_{state_};
    std::unique_ptr<PreviewArea> preview_;
    PreviewSoundTrack* soundTrack_ = nullptr;  // child of the window, made with the area
    FeatureWindows windows_;
    std::unique_ptr<HelpWindow> help_;
    bool shown_ = false;
    bool started_ = false;
    // This window's hold on its work folder, from start-up to the end.
    std::shared_ptr<pm::WorkFolderLock> workFolderHold_;
    QString albumFile_;
    // What the album file holds (the empty album without one), to tell
    // unsaved changes.
    album::AlbumDocument savedDocument_;
    // The recovery file's bytes as last written; empty: none written.
    QByteArray recoveryWritten_;
    bool rebuilding_ = false;
    FullScreenPreview* fullScreen_ = nullptr;
};
