// The lyric dialog and the lyric style dialog on the real windows: opening
// from the main window, importing, deleting, playing a song with its lyric
// and the style controls' wiring to the album and the lyric preview.

#include "albumwindowfixture.h"

#include "lyrics/lyrictimeline.h"
#include "lyrics/lyricwindows.h"
#include "media/mediaplayer.h"
#include "shell/workfiles.h"
#include "soundserver.h"
#include "swf/flashcontrol.h"
#include "swf/player.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace album;
using testing_support::waitUntil;
using testing_support::writeFile;

namespace {

// The preview's LRC_geci variable holds this text whenever no lyric line is playing: right after
// the dialog opens and again after stop.
const QString kPlaceholder = QStringLiteral("这里显示歌词内容");

class LyricWindows : public albumtest::AlbumWindowTest {
protected:
    // startUp must succeed before the two dialogs are fetched from the main window; every test
    // uses both pointers.
    void SetUp() override {
        AlbumWindowTest::SetUp();
        ASSERT_TRUE(startUp());
        form15_ = window<TForm15>();
        form16_ = window<TForm16>();
        ASSERT_TRUE(form15_ && form16_);
    }
    // Any dialog still open is closed, so the next test starts with hidden windows; the lyric
    // dialog is closed through suiButton3, the same button the tests use as its return button.
    void TearDown() override {
        if (form16_ && form16_->isVisible()) form16_->close();
        if (form15_ && form15_->isVisible()) form15_->suiButton3->click();
        AlbumWindowTest::TearDown();
    }
    // Two songs of two seconds in the music list.
    void addSongs() {
        // The songs are appended straight to the album state rather than through the main window's
        // import, with a duration of "00:02" to match the two-second files.
        for (const char* name : {"一", "二"}) {
            const QString path = sources_.filePath(QString::fromUtf8(name) + QStringLiteral(".wav"));
            ASSERT_TRUE(testing_support::writeToneWav(path, 440, 2.0, 0.2));
            state().music.append(MusicRow{QString::fromUtf8(name), path, QStringLiteral("00:02")});
        }
    }
    // The dialog readied as the main window's command does, shown without
    // its own event loop so that the test can click.
    void openDialog() {
        ASSERT_TRUE(form15_->prepareOpening());
        form15_->show();
        ASSERT_TRUE(waitUntil([&] { return form15_->isVisible(); }));
    }
    // Writes the bytes as given, with no encoding step, and returns the path so it can be handed
    // to importLyrics.
    QString lrc(const QString& name, const QByteArray& text) {
        const QString path = sources_.filePath(name);
        writeFile(path, text);
        return path;
    }
    // The paths are queued as the file chooser's next answer before the import button is clicked,
    // so that click's file request receives them.
    void importLyrics(const QStringList& paths) {
        chooser_.answers << paths;
        form15_->suiButton1->click();
    }
    // Reads back what the dialog last set on the Flash player inside it.
    QString preview(const char* variable) const {
        return form15_->ShockwaveFlash1->player()->getVariable(QString::fromLatin1(variable));
    }
    // Collects the items in order, so a whole combo box can be compared in one EXPECT_EQ.
    QStringList choices(QComboBox* box) const {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }

    TForm15* form15_ = nullptr;
    TForm16* form16_ = nullptr;
};

// With an empty music list, the main command shows one message box and never shows the lyric
// dialog.
TEST_F(LyricWindows, OpeningWithoutSongsIsRefused) {
    main_->suiButton31->click();
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_EQ(catcher_.messages()[0].text, QStringLiteral("导入歌词前,先导入音乐."));
    EXPECT_EQ(catcher_.messages()[0].caption, QStringLiteral("导入歌词"));
    EXPECT_FALSE(form15_->isVisible());
}

TEST_F(LyricWindows, MainCommandOpensTheDialogWithTheSongsAndThePlaceholderLine) {
    addSongs();
    bool shown = false;
    QStringList songs;
    QString movie, line;
    // The checks are queued with a zero-delay timer because clicking suiButton31 returns only
    // after the dialog closes; the queued code reads the dialog's state and then closes it with
    // suiButton3.
    QTimer::singleShot(0, form15_, [&] {
        shown = waitUntil([&] { return form15_->isVisible(); });
        songs = choices(form15_->suiComboBox1);
        movie = form15_->ShockwaveFlash1->Movie();
        line = preview("LRC_geci");
        form15_->suiButton3->click();
    });
    main_->suiButton31->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(songs, (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
    // The preview movie is the work file set aside for the lyric preview, loaded when the dialog
    // opens.
    EXPECT_EQ(movie, work(workfiles::LyricPreviewMovie));
    EXPECT_EQ(line, kPlaceholder);
    EXPECT_FALSE(form15_->isVisible());
    EXPECT_EQ(form15_->windowTitle(), QStringLiteral("导入歌词"));
    // The spaces inside the caption are part of the expected text.
    EXPECT_EQ(form15_->suiButton3->text(), QStringLiteral("返         回"));
    EXPECT_TRUE(catcher_.messages().isEmpty());
}

TEST_F(LyricWindows, ImportAddsRowsInOrderAndDeleteEmptiesTheChoices) {
    addSongs();
    openDialog();
    const QString first = lrc(QStringLiteral("甲.lrc"), "[00:01.00]first\n");
    const QString second = lrc(QStringLiteral("乙.lrc"), "[00:01.00]second\n");
    // This is computed before the import because the chooser's request names the start folder with
    // a trailing '/'.
    const QString startFolder = album::StartFolder(album::FileKind::Lyric, main_->programFolder());
    importLyrics({first, second});
    ASSERT_EQ(chooser_.requests.size(), 1);
    EXPECT_EQ(chooser_.requests[0].filter, QStringLiteral("导入歌词(LRC)|*.lrc;"));
    EXPECT_TRUE(chooser_.requests[0].multiple);
    EXPECT_EQ(chooser_.requests[0].fileName, startFolder + u'/');
    ASSERT_EQ(state().lyrics.size(), 2);
    EXPECT_EQ(state().lyrics[0].path, first);
    EXPECT_EQ(state().lyrics[1].path, second);
    // Each lyric names the song it goes with.
    EXPECT_EQ(choices(form15_->suiComboBox2),
              (QStringList{QStringLiteral("甲 (歌曲: 一)"), QStringLiteral("乙 (歌曲: 二)")}));
    // Only the first imported file is parsed into lyricTimeline, and the first choice is selected
    // to match.
    EXPECT_EQ(form15_->suiComboBox2->currentIndex(), 0);
    ASSERT_EQ(state().lyricTimeline.size(), 1);  // the first file's parse
    EXPECT_EQ(state().lyricTimeline[0].text, QStringLiteral("first"));

    // A file that cannot be read: named in the message, the rows kept.
    importLyrics({sources_.filePath(QStringLiteral("missing.lrc"))});
    // Messages accumulate for the whole test, so the unreadable file gives the first one here, and
    // the later play message is at index 1.
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_TRUE(catcher_.messages()[0].text.contains(QStringLiteral("missing.lrc")));
    EXPECT_EQ(state().lyrics.size(), 2);

    // Deleting the second row leaves the first; after that delete, the next click removes the one
    // row that remains.
    form15_->suiComboBox2->setCurrentIndex(1);
    form15_->suiButton2->click();
    ASSERT_EQ(state().lyrics.size(), 1);
    EXPECT_EQ(state().lyrics[0].path, first);
    EXPECT_EQ(choices(form15_->suiComboBox2), QStringList{QStringLiteral("甲 (歌曲: 一)")});
    form15_->suiButton2->click();
    EXPECT_TRUE(state().lyrics.isEmpty());
    EXPECT_EQ(form15_->suiComboBox2->count(), 0);

    // With nothing to play, only a message appears; the controls are not locked, so import stays
    // enabled.
    form15_->suiButton5->click();  // play with no lyric
    ASSERT_EQ(catcher_.messages().size(), 2);
    EXPECT_EQ(catcher_.messages()[1].text, QStringLiteral("没有导入歌词."));
    EXPECT_EQ(catcher_.messages()[1].caption, QStringLiteral("没有导入歌词"));
    EXPECT_TRUE(form15_->suiButton1->isEnabled());
}

// Songs A, B, C with lyrics for A and B: deleting song A in the main window
// leaves B with its own lyric and C with none; deleting a lyric in the dialog
// moves no other lyric to another song.
TEST_F(LyricWindows, LyricsStayWithTheirSongsThroughDeletions) {
    QStringList songs;
    for (const char* name : {"A", "B", "C"}) {
        songs << sources_.filePath(QString::fromLatin1(name) + QStringLiteral(".wav"));
        ASSERT_TRUE(testing_support::writeToneWav(songs.last(), 440, 1.0, 0.2));
    }
    // Unlike addSongs, this imports the songs through the main window's music command, with the
    // chooser answering all three paths.
    chooser_.answers << songs;
    main_->suiButton10->click();  // import music
    ASSERT_EQ(state().music.size(), 3);
    openDialog();
    importLyrics({lrc(QStringLiteral("a.lrc"), "[00:00]from a\n"), lrc(QStringLiteral("b.lrc"), "[00:00]from b\n")});
    // The dialog is closed so that the song deletion happens in the main window.
    form15_->suiButton3->click();

    // The selection is cleared first, so only row 0 (song A) is deleted.
    main_->suiListView2->clearSelection();
    main_->suiListView2->topLevelItem(0)->setSelected(true);
    main_->suiButton27->click();  // delete song A
    ASSERT_EQ(state().music.size(), 2);
    // The lyric row at A's position goes with A, so b now sits at index 0, beside B.
    ASSERT_EQ(state().lyrics.size(), 1);
    EXPECT_EQ(state().lyrics[0].name, QStringLiteral("b"));

    // What the album plays: B's lyric over B, nothing over C.
    ASSERT_TRUE(BeginLyricTimeline(state()).ok());
    ASSERT_EQ(state().lyricTimeline.size(), 1);
    EXPECT_EQ(state().lyricTimeline[0].text, QStringLiteral("from b"));

    openDialog();
    EXPECT_EQ(choices(form15_->suiComboBox2), QStringList{QStringLiteral("b (歌曲: B)")});
    // A lyric for C after a gap, then B's lyric deleted: C keeps its own.
    importLyrics({lrc(QStringLiteral("c.lrc"), "[00:00]from c\n")});
    // The one remaining row belonged to B, so the new file takes the next position, row 1, which
    // goes with song C.
    EXPECT_EQ(choices(form15_->suiComboBox2),
              (QStringList{QStringLiteral("b (歌曲: B)"), QStringLiteral("c (歌曲: C)")}));
    form15_->suiComboBox2->setCurrentIndex(0);
    // Deleting b empties that row's path rather than removing the row, so c stays at index 1,
    // still beside C; the choices list only rows that have a file.
    form15_->suiButton2->click();
    EXPECT_EQ(choices(form15_->suiComboBox2), QStringList{QStringLiteral("c (歌曲: C)")});
    ASSERT_EQ(state().lyrics.size(), 2);
    EXPECT_TRUE(state().lyrics[0].path.isEmpty()) << "B has no lyric now";
    EXPECT_EQ(state().lyrics[1].name, QStringLiteral("c"));
    EXPECT_TRUE(catcher_.messages().isEmpty());
}

TEST_F(LyricWindows, PlayShowsTheChosenLyricAlongTheSongAndStopRestores) {
    addSongs();
    openDialog();
    importLyrics({lrc(QStringLiteral("a.lrc"), "[00:00.00]from a\n"),
                  lrc(QStringLiteral("b.lrc"), "[00:00.00]from b\n[00:01.00]b again\n")});
    // Song item 1 is 二 and lyric item 1 is b.lrc, so the player gets the second song and the
    // second lyric.
    form15_->suiComboBox1->setCurrentIndex(1);
    form15_->suiComboBox2->setCurrentIndex(1);
    form15_->suiButton5->click();
    // Every control that could change the song, the lyrics or the dialog is locked while playing;
    // only stop (suiButton6) stays usable.
    const QList<QWidget*> locked = {form15_->suiButton1,  form15_->suiButton2, form15_->suiButton3,
                                    form15_->suiButton4,  form15_->suiButton5, form15_->suiComboBox1,
                                    form15_->suiComboBox2};
    for (QWidget* control : locked) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(form15_->suiButton6->isEnabled());
    EXPECT_EQ(form15_->WindowsMediaPlayer1->URL(), state().music[1].path);
    // The chosen lyric row is recorded as the album's lyric index.
    EXPECT_EQ(state().lyricIndex, 1);
    // The timer sends the line tagged 00:00.00 to the preview shortly after play starts, so the
    // test polls instead of reading it once.
    EXPECT_TRUE(waitUntil([&] { return preview("LRC_geci") == QStringLiteral("from b"); }));

    // Stop puts the placeholder back, stops the timer and unlocks every control locked by play.
    form15_->suiButton6->click();
    EXPECT_EQ(preview("LRC_geci"), kPlaceholder);
    EXPECT_FALSE(form15_->Timer1->isActive());
    for (QWidget* control : locked) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(catcher_.messages().isEmpty());
}

TEST_F(LyricWindows, StyleDialogShowsTheStyleAndMovePageIsDisabled) {
    addSongs();
    openDialog();
    // The colour is set before the style dialog opens, so the combo box must show the item for
    // 0xFF00FF instead of the default.
    state().lyricStyle.color = QStringLiteral("0xFF00FF");
    QString colour, size, title;
    // Each starts at the opposite of its expected value, so the expectations fail if the queued
    // checks never run.
    bool moveEnabled = true, tracksEnabled = true, centred = false, standard = false;
    int x = 0, y = 0;
    // Same queued-check pattern as above: clicking suiButton4 returns only after the style dialog
    // closes.
    QTimer::singleShot(0, form16_, [&] {
        if (waitUntil([&] { return form16_->isVisible(); })) {
            title = form16_->windowTitle();
            colour = form16_->suiComboBox2->currentText();
            size = form16_->suiComboBox1->currentText();
            centred = form16_->suiRadioButton2->isChecked();
            standard = form16_->suiRadioButton6->isChecked();
            // Tab 4 is the lyric move page, whose trackbars are also expected to be disabled.
            moveEnabled = form16_->suiPageControl1->isTabEnabled(4);
            tracksEnabled = form16_->suiTrackBar1->isEnabled() || form16_->suiTrackBar2->isEnabled();
            x = form16_->suiTrackBar1->value();
            y = form16_->suiTrackBar2->value();
        }
        form16_->close();
    });
    form15_->suiButton4->click();
    EXPECT_EQ(title, QStringLiteral("调整歌词"));
    EXPECT_EQ(colour, QStringLiteral("洋红色"));
    // The size was never changed, so the default 12 is shown.
    EXPECT_EQ(size, QStringLiteral("12"));
    EXPECT_TRUE(centred);
    EXPECT_TRUE(standard);
    EXPECT_FALSE(moveEnabled);
    EXPECT_FALSE(tracksEnabled);
    // The trackbars show the default position x 5, y 250 even while disabled.
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 250);
    EXPECT_EQ(form16_->suiPageControl1->tabText(4), QStringLiteral("歌词移动"));
}

// Each kind of style control stores its value and sets the same text on the
// lyric preview (the value tables themselves are tested with the core).
TEST_F(LyricWindows, EachStyleControlSetsItsVariableOnTheAlbumAndThePreview) {
    addSongs();
    openDialog();
    // showStyle loads the current style into the controls, and show (rather than a blocking open)
    // lets the test click them directly.
    form16_->showStyle();
    form16_->show();
    // activated is emitted by QComboBox only on a user's choice, not by setCurrentIndex, so it is
    // emitted by hand to reach the dialog's handler.
    auto choose = [](QComboBox* box, int item) {
        box->setCurrentIndex(item);
        emit box->activated(item);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* variable;
        const char* value;
        // The LyricStyle member that the case changes, read from the album state through .* after
        // the action.
        QString LyricStyle::*field;
    };
    // The cases run in order and rely on one another: "not italic" and "outline" click the same
    // check box again to undo the case before them, starting from italic off and outline on.
    const Case cases[] = {
        {"left", [&] { form16_->suiRadioButton1->click(); }, "LRC_ju_zuozhongyou", "left", &LyricStyle::align},
        {"right", [&] { form16_->suiRadioButton3->click(); }, "LRC_ju_zuozhongyou", "right", &LyricStyle::align},
        {"centre", [&] { form16_->suiRadioButton2->click(); }, "LRC_ju_zuozhongyou", "center", &LyricStyle::align},
        {"bold", [&] { form16_->suiRadioButton7->click(); }, "LRC_biaozhuen_cuti", "true", &LyricStyle::bold},
        {"standard", [&] { form16_->suiRadioButton6->click(); }, "LRC_biaozhuen_cuti", "false", &LyricStyle::bold},
        {"italic", [&] { form16_->suiCheckBox1->click(); }, "LRC_xieti", "true", &LyricStyle::italic},
        {"not italic", [&] { form16_->suiCheckBox1->click(); }, "LRC_xieti", "false", &LyricStyle::italic},
        {"underline", [&] { form16_->suiCheckBox2->click(); }, "LRC_xiahuaxian", "true", &LyricStyle::underline},
        {"colour", [&] { choose(form16_->suiComboBox2, 2); }, "LRC_geciyanse", "0xFF0000", &LyricStyle::color},
        {"size", [&] { choose(form16_->suiComboBox1, 0); }, "LRC_gecidaxiao", "3", &LyricStyle::size},
        {"no outline", [&] { form16_->OutlineCheckBox->click(); }, "LRC_miaobian", "false", &LyricStyle::outline},
        {"outline", [&] { form16_->OutlineCheckBox->click(); }, "LRC_miaobian", "true", &LyricStyle::outline},
    };
    // The outline is on from the start, beside the colours.
    EXPECT_TRUE(form16_->OutlineCheckBox->isChecked());
    // Sharing a parent places the outline check box on the same page as the colour combo box.
    EXPECT_EQ(form16_->OutlineCheckBox->parentWidget(), form16_->suiComboBox2->parentWidget());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // The stored value and the text sent to the preview must be the same string.
        EXPECT_EQ(state().lyricStyle.*c.field, QString::fromLatin1(c.value));
        EXPECT_EQ(preview(c.variable), QString::fromLatin1(c.value));
    }
    // None of the controls above moves the lyric, so the default position is unchanged.
    EXPECT_EQ(state().lyricStyle.x, QStringLiteral("5"));
    EXPECT_EQ(state().lyricStyle.y, QStringLiteral("250"));
}

}  // namespace
