// The album playing in the windows under the offscreen platform: the music
// list's commands and its analysis window, the sync mode dialog, and the
// preview driven frame by frame through the main window's timer handlers.

#include "albumwindowfixture.h"
#include "chinesetext.h"
#include "media/mediaplayer.h"
#include "music/musicwindows.h"
#include "photofixtures.h"
#include "preview/previewsound.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"

#include <map>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

using albumtest::AlbumWindowTest;
using testing_support::readFile;
using testing_support::waitUntil;
using testing_support::writeFile;

namespace {

// True only when every control in the list is enabled; an empty list gives true, so a check
// against an empty command set would pass.
bool allEnabled(const QList<QWidget*>& controls) {
    for (const QWidget* control : controls)
        if (!control->isEnabled()) return false;
    return true;
}

// Reads column `c` of each top-level row, in list order; child rows are not visited.
QStringList column(const QTreeWidget* list, int c) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(c);
    return texts;
}

// The fixture's helpers make songs with ffmpeg, import them through the queued file chooser, set
// the sync mode through its dialog, and drive the preview by calling the main window's timer
// handlers directly instead of waiting on the timers.
class PlayWindowTest : public AlbumWindowTest {
protected:
    // A song made with the ffmpeg command line in the sources folder.
    QString makeSong(const QString& name, QStringList args) {
        // The output path goes last on the ffmpeg command line, after the caller's input and codec
        // arguments.
        const QString path = sources_.filePath(name);
        QProcess ffmpeg;
        // "-y" lets a rerun overwrite an earlier file, and "-v error" keeps stderr to errors,
        // which the failure message then prints.
        ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + args + QStringList{path});
        // EXPECT rather than ASSERT: a failed encode is reported, but the path is still returned
        // and the test goes on with whatever file is there.
        EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
            << name.toStdString() << ffmpeg.readAllStandardError().toStdString();
        return path;
    }
    // Makes a 440 Hz sine of `seconds` length as 8 kHz 16-bit PCM; a length of 61.5 is passed into
    // the filter as "61.5".
    QString makeWav(const QString& name, double seconds) {
        return makeSong(name, {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                               "-ar", "8000", "-c:a", "pcm_s16le"});
    }
    // The paths are queued as the chooser's next answer before the import button is clicked,
    // because the click asks the chooser at once.
    void importSongs(const QStringList& paths) {
        chooser_.answers << paths;
        main_->suiButton10->click();
    }
    // A row of -1 only clears the selection, which the music commands treat as "no selection".
    void selectSong(int row) {
        main_->suiListView2->clearSelection();
        if (row >= 0) main_->suiListView2->topLevelItem(row)->setSelected(true);
    }
    TForm8* syncDialog() { return window<TForm8>(); }
    // Takes a pointer to one of the dialog's radio-button members, so that one helper can open the
    // dialog, pick any of its modes and confirm it, in that order.
    void chooseSyncMode(QRadioButton* TForm8::*button) {
        main_->suiButton11->click();
        (syncDialog()->*button)->click();
        syncDialog()->suiButton1->click();
    }

    TShockwaveFlash* effects() { return main_->previewArea().xiao_guo_Flash; }
    // One poll of the preview with the effects movie standing at `frame`.
    void pollAt(int frame) {
        // The frame is set before the handler runs, so that the poll reads it as the movie's
        // current frame.
        effects()->setFrameNum(frame);
        main_->Timer3Timer();
    }
    // Starts a preview and holds the movie, so that the test moves it.
    void startHeldPreview() {
        // Starts the preview, then stops the effects movie so that it only moves when `pollAt`
        // sets its frame.
        main_->suiButton1->click();
        effects()->Stop();
    }
    // A running preview is read from Timer3 alone; an intro runs on Timer2 and an outro on Timer6,
    // so this is false during either of them.
    bool previewRunning() { return main_->Timer3->isActive(); }
};

// ---- music ----------------------------------------------------------------

TEST_F(PlayWindowTest, MusicImportMeasuresEverySongAndNamesTheUnreadableOnce) {
    // Startup has to succeed first; every later step uses the main window it creates.
    ASSERT_TRUE(startUp());
    // A template is imported first; the later assertions on the music list assume one is loaded.
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    // A 2 s constant-bitrate MP3.
    const QString withHeader = makeSong(
        "tone.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "libmp3lame", "-b:a", "128k"});
    // A 3.2 s variable-quality MP3 written with no Xing header and no ID3v2 tag, so its length
    // cannot be read from a header.
    const QString noHeader =
        makeSong("noxing.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=3.2", "-c:a", "libmp3lame", "-q:a",
                                "0", "-write_xing", "0", "-id3v2_version", "0"});
    // The name has Chinese characters and a space; column 0 must keep it whole, without the
    // extension.
    const QString wav = makeWav("歌曲 一.wav", 61.5);
    QByteArray garbage;
    // 20000 bytes from a fixed formula, so the file is the same on every run; it is saved under an
    // .mp3 name and is expected to be unreadable.
    for (int i = 0; i < 20000; ++i) garbage.append(char((i * 7919 + 13) % 251));
    const QString broken = sources_.filePath("broken.mp3");
    writeFile(broken, garbage);

    // A null answer is the cancelled chooser.
    chooser_.answers << std::nullopt;
    main_->suiButton10->click();
    ASSERT_FALSE(chooser_.requests.isEmpty());
    // The chooser opens in the song start folder under the program folder, with a trailing slash.
    EXPECT_EQ(chooser_.requests.last().fileName,
              album::StartFolder(album::FileKind::Song, main_->programFolder()) + u'/');
    EXPECT_EQ(chooser_.requests.last().filter, "选择音乐(mp3,wav)|*.mp3;*.wav");
    EXPECT_EQ(main_->suiListView2->topLevelItemCount(), 0) << "cancelled: nothing changes";

    // All four songs arrive in one import.
    importSongs({withHeader, noHeader, wav, broken});
    EXPECT_EQ(column(main_->suiListView2, 0), QStringList({"tone", "noxing", "歌曲 一", "broken"}));
    EXPECT_EQ(column(main_->suiListView2, 1), QStringList({withHeader, noHeader, wav, broken}));
    // Lengths are cut to whole seconds: 3.2 s shows as 00:03 and 61.5 s as 01:01; the unreadable
    // file shows "无法读取" instead of a length.
    EXPECT_EQ(column(main_->suiListView2, 2), QStringList({"00:02", "00:03", "01:01", "无法读取"}));
    // 2 + 3.2 + 61.5 = 66.7 s; the broken file adds nothing, and the tolerance allows for MP3
    // padding.
    EXPECT_NEAR(state().musicSeconds, 66.7, 0.15);
    // The 66.7 s total shows as hours:minutes:seconds, with the fraction dropped.
    EXPECT_EQ(main_->Label1->text(), "00:01:06");
    // One message for the whole import, naming only the file that could not be read.
    ASSERT_EQ(catcher_.messages().size(), 1) << catcher_.texts().join(u'|').toStdString();
    EXPECT_EQ(catcher_.messages()[0].caption, "分析音乐");
    EXPECT_TRUE(catcher_.messages()[0].text.contains("broken.mp3"));
    EXPECT_FALSE(catcher_.messages()[0].text.contains("tone.mp3"));
    EXPECT_FALSE(window<TForm4>()->isVisible());
    // The analysis window is hidden again, and its progress bar has counted the four songs it
    // measured.
    EXPECT_EQ(window<TForm4>()->suiProgressBar1->value(), 4);
    EXPECT_FALSE(main_->WindowsMediaPlayer2->mute());
    // Importing loads a song without starting it.
    EXPECT_NE(main_->WindowsMediaPlayer2->playState(), TWindowsMediaPlayer::Playing);
    EXPECT_TRUE(main_->suiListView2->topLevelItem(0)->isSelected());

    // A second import measures old and new rows again.
    importSongs({wav});
    EXPECT_EQ(main_->suiListView2->topLevelItemCount(), 5);
    // 66.7 + 61.5 = 128.2 s; the tolerance doubles because two measured MP3s are now in the sum.
    EXPECT_NEAR(state().musicSeconds, 128.2, 0.3);
    // The broken row is measured again, so it is reported in a second message.
    EXPECT_EQ(catcher_.messages().size(), 2);
}

// An MP3 cut short (its header still claims 33 s, 1.2 s of it decodes) is
// listed at what plays, and the user is told it is cut off.
TEST_F(PlayWindowTest, ACutOffMp3IsListedAtWhatDecodesAndNamed) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    // 33 s at 128 kbit/s, so its header states the full length.
    const QString whole = makeSong(
        "whole.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=33", "-c:a", "libmp3lame", "-b:a", "128k"});
    const QString cut = sources_.filePath("cut.mp3");
    // 128 kbit/s is 16000 bytes a second: about 1.2 s after the tag and the
    // header frame.
    writeFile(cut, readFile(whole).left(20000));
    const QString wav = makeWav("a.wav", 6.0);

    importSongs({whole, cut, wav});
    // Each length is cut to whole seconds: 1.2 s shows as 00:01.
    EXPECT_EQ(column(main_->suiListView2, 2), QStringList({"00:33", "00:01", "00:06"}));
    EXPECT_NEAR(state().musicSeconds, 33.05 + 1.2 + 6.0, 0.2);
    // 33.05 + 1.2 + 6.0 = 40.25 s shows as 00:00:40.
    EXPECT_EQ(main_->Label1->text(), "00:00:40");
    ASSERT_EQ(catcher_.messages().size(), 1) << catcher_.texts().join(u'|').toStdString();
    const testing_support::ShownMessage& told = catcher_.messages()[0];
    EXPECT_EQ(told.caption, "分析音乐");
    EXPECT_TRUE(told.text.contains(cut)) << told.text.toStdString();
    EXPECT_FALSE(told.text.contains(whole)) << told.text.toStdString();
    EXPECT_FALSE(told.text.contains(wav)) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(QStringLiteral("不完整"))) << told.text.toStdString();
    // The helper returns whatever English text it finds in the message; it must find none.
    EXPECT_EQ(testing_support::EnglishLeftover(told.text), QString()) << told.text.toStdString();
}

TEST_F(PlayWindowTest, PlayLoopsFromTheLastSongToTheFirstFromTheTimerTick) {
    ASSERT_TRUE(startUp());
    // Play and stop on an empty list must leave the player without a URL.
    main_->suiButton5->click();  // an empty list: nothing plays
    main_->suiButton6->click();
    EXPECT_EQ(main_->WindowsMediaPlayer2->URL(), QString());
    // Songs of 0.3 s make each end, and the wrap from the last row to the first, happen within the
    // waits below.
    const QStringList songs = {makeWav("a.wav", 0.3), makeWav("b.wav", 0.3), makeWav("c.wav", 0.3)};
    importSongs(songs);
    TWindowsMediaPlayer* player = main_->WindowsMediaPlayer2;

    // Whatever the song ends, the next one is opened but not yet playing
    // when the player's own event is over.
    QList<int> statesAfterEnd;
    // The lambda runs inside the player's own MediaEnded signal: it records the state at that
    // moment and checks that Timer1, which starts the next song, is already running.
    QObject::connect(player, &TWindowsMediaPlayer::PlayStateChange, main_, [&](int newState) {
        if (newState != TWindowsMediaPlayer::MediaEnded) return;
        statesAfterEnd << player->playState();
        EXPECT_TRUE(main_->Timer1->isActive());
    });

    selectSong(-1);
    main_->suiButton5->click();
    EXPECT_EQ(state().nowPlayingIndex, 0) << "no selection plays the first row";
    EXPECT_EQ(player->URL(), songs[0]);

    // Starting from the last row makes its end wrap to row 0.
    selectSong(2);
    main_->suiButton5->click();
    EXPECT_EQ(state().nowPlayingIndex, 2);
    ASSERT_TRUE(waitUntil([&] { return !statesAfterEnd.isEmpty(); }, 5000));
    EXPECT_EQ(state().nowPlayingIndex, 0) << "the third song's end starts the first";
    EXPECT_EQ(player->URL(), songs[0]);
    EXPECT_NE(statesAfterEnd[0], TWindowsMediaPlayer::Playing);
    // Either the reopened first song reaches Playing, or a later end has already been recorded.
    ASSERT_TRUE(waitUntil(
        [&] { return player->playState() == TWindowsMediaPlayer::Playing || statesAfterEnd.size() > 1; }, 3000));
    ASSERT_TRUE(waitUntil([&] { return state().nowPlayingIndex == 1; }, 5000)) << "the loop goes on";

    // Stop must leave the player in a state other than Playing.
    main_->suiButton6->click();
    EXPECT_NE(player->playState(), TWindowsMediaPlayer::Playing);
}

TEST_F(PlayWindowTest, DeletingSongsRefreshesLengthsAndFallsBackFromTheMusicMode) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    const QStringList songs = {makeWav("a.wav", 6.0), makeWav("b.wav", 9.0)};
    importSongs(songs);
    // Music mode makes the album length follow the songs: 6 + 9 = 15 s.
    chooseSyncMode(&TForm8::suiRadioButton3);
    EXPECT_EQ(state().syncMode, album::SyncMusicLength);
    EXPECT_EQ(main_->Label2->text(), "00:00:15");

    selectSong(-1);
    // The delete button with nothing selected is a no-op.
    main_->suiButton27->click();
    EXPECT_EQ(state().music.size(), 2) << "no selection: nothing is deleted";

    selectSong(0);
    main_->suiButton27->click();
    EXPECT_EQ(column(main_->suiListView2, 0), QStringList({"b"}));
    EXPECT_NEAR(state().musicSeconds, 9.0, 0.05);
    EXPECT_EQ(main_->Label1->text(), "00:00:09");
    EXPECT_EQ(main_->Label2->text(), "00:00:09") << "the album length follows the music, as on import";
    EXPECT_TRUE(main_->suiListView2->topLevelItem(0)->isSelected());
    // The remaining song is selected and loaded into the player, but it is not started.
    EXPECT_EQ(main_->WindowsMediaPlayer2->URL(), songs[1]);
    EXPECT_NE(main_->WindowsMediaPlayer2->playState(), TWindowsMediaPlayer::Playing);
    EXPECT_TRUE(catcher_.messages().isEmpty());

    selectSong(0);
    // Deleting the last song while in music mode falls back to the template mode and says so once.
    main_->suiButton27->click();
    EXPECT_EQ(main_->suiListView2->topLevelItemCount(), 0);
    EXPECT_EQ(state().syncMode, album::SyncTemplateLength);
    EXPECT_EQ(main_->Label1->text(), "00:00:00");
    EXPECT_EQ(main_->Label2->text(), "00:00:00") << "no photos: no album length";
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_EQ(catcher_.messages()[0].text, "没有音乐文件,同步效果更改为:音乐随模板长度同步.");
    EXPECT_EQ(catcher_.messages()[0].caption, "同步效果");

    // Delete all: the music mode falls back with its own text; the photo
    // mode is kept without a message.
    const struct {
        // The mode picked before "delete all".
        QRadioButton* TForm8::*mode;
        // The mode expected after the deletion.
        QString modeAfter;
        // The expected fallback message; empty means that no message beyond the question is shown.
        QString message;
    } cases[] = {
        {&TForm8::suiRadioButton3, album::SyncTemplateLength, "没有音乐文件,同步效果:音乐随模板长度同步."},
        {&TForm8::suiRadioButton2, album::SyncPhotoLength, ""},
    };
    for (const auto& c : cases) {
        // The songs are imported again, because the previous case left the list empty.
        importSongs(songs);
        chooseSyncMode(c.mode);
        // The question before the deletion is answered "删除" (its default).
        const qsizetype before = catcher_.messages().size() + 1;
        main_->suiButton28->click();
        EXPECT_EQ(main_->suiListView2->topLevelItemCount(), 0);
        EXPECT_EQ(state().musicSeconds, 0);
        EXPECT_EQ(main_->Label1->text(), "00:00:00");
        EXPECT_EQ(state().syncMode, c.modeAfter);
        // Only the music mode adds its own message; the photo mode adds none.
        if (c.message.isEmpty()) {
            EXPECT_EQ(catcher_.messages().size(), before);
        } else {
            ASSERT_EQ(catcher_.messages().size(), before + 1);
            EXPECT_EQ(catcher_.messages().last().text, c.message);
        }
    }
}

// ---- the sync mode dialog -------------------------------------------------

TEST_F(PlayWindowTest, SyncDialogAppliesEachModeAndRefusesMusicWithoutSongs) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    // The same dialog object is kept between openings; later checks rely on it remembering its
    // checked button.
    TForm8* dialog = syncDialog();
    EXPECT_EQ(dialog->suiRadioButton1->text(), "音乐随模板长度同步 (音乐长度与模板长度相同)");
    EXPECT_EQ(dialog->suiRadioButton2->text(), "音乐随照片效果同步 (音乐长度与照片效果长度相同)");
    EXPECT_EQ(dialog->suiRadioButton3->text(), "照片效果随音乐同步 (照片效果长度与音乐长度相同)");
    EXPECT_EQ(dialog->suiButton1->text(), "确定");
    EXPECT_EQ(dialog->suiButton2->text(), "取消");
    EXPECT_TRUE(dialog->suiRadioButton1->isChecked());

    // Photo mode with no photos takes the first group's 50 frames, shown as 00:00:02.
    chooseSyncMode(&TForm8::suiRadioButton2);
    EXPECT_EQ(state().syncMode, album::SyncPhotoLength);
    EXPECT_EQ(state().effectFrames, 50) << "no photo: the first group's end";
    EXPECT_EQ(main_->Label2->text(), "00:00:02");
    EXPECT_FALSE(dialog->isVisible());

    main_->suiButton11->click();
    // With no songs, checking the music mode is refused on the spot and the check goes back to the
    // first button.
    dialog->suiRadioButton3->click();
    ASSERT_EQ(catcher_.messages().size(), 1);
    EXPECT_EQ(catcher_.messages()[0].text, "没有导入音乐,不能设置此项功能.");
    EXPECT_EQ(catcher_.messages()[0].caption, "同步效果");
    EXPECT_TRUE(dialog->suiRadioButton1->isChecked());
    // Cancel keeps the photo mode that was applied before.
    dialog->suiButton2->click();
    EXPECT_EQ(state().syncMode, album::SyncPhotoLength) << "cancelled: nothing changes";
    EXPECT_EQ(main_->Label2->text(), "00:00:02");

    // Music chosen, then the songs deleted while the dialog was closed: its
    // "确定" refuses the music mode too.
    importSongs({makeWav("a.wav", 6.0)});
    // With one 6 s song, music mode gives 00:00:06.
    chooseSyncMode(&TForm8::suiRadioButton3);
    EXPECT_EQ(main_->Label2->text(), "00:00:06");
    // The list is emptied directly in the state, not through the delete button, so the mode stays
    // on music with no songs.
    state().music.clear();
    main_->suiButton11->click();
    ASSERT_TRUE(dialog->suiRadioButton3->isChecked()) << "the dialog keeps its buttons";
    // The first confirm refuses and moves the check to the template mode; the second confirm
    // applies it, and 100 template frames show as 00:00:04.
    dialog->suiButton1->click();
    EXPECT_EQ(catcher_.messages().last().text, "没有导入音乐,不能设置此项功能.");
    EXPECT_TRUE(dialog->suiRadioButton1->isChecked());
    dialog->suiButton1->click();
    EXPECT_EQ(state().syncMode, album::SyncTemplateLength);
    EXPECT_EQ(main_->Label2->text(), "00:00:04");
}

// ---- the preview ------------------------------------------------------------

TEST_F(PlayWindowTest, PreviewEndsOnTheStepOfEachSyncMode) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    importPhotos(makePhotos(3));
    const struct {
        const char* name;
        QString mode;
        int effectFrames;
        double musicSeconds;
        // The number of frame steps after which the preview stops: 100 for one pass, EffectFrames
        // + 1 = 421, or 6 s × 25 + 1 = 151.
        int endStep;
    } cases[] = {
        {"one pass of a 100-frame movie", album::SyncTemplateLength, 0, 0, 100},
        {"EffectFrames 420", album::SyncPhotoLength, 420, 0, 421},
        {"music of 6 s", album::SyncMusicLength, 0, 6.0, 151},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode and its inputs are set directly in the state before each start, without going
        // through the dialog.
        state().syncMode = c.mode;
        state().effectFrames = c.effectFrames;
        state().musicSeconds = c.musicSeconds;
        startHeldPreview();
        ASSERT_TRUE(previewRunning());
        EXPECT_FALSE(allEnabled(main_->EditCommandSet()));
        EXPECT_TRUE(main_->suiButton3->isEnabled());
        // The track bar ends one step before the end step, plus one in template mode: 100, 420 and
        // 150 for the three cases.
        EXPECT_EQ(main_->previewArea().TrackBar1->maximum(), c.endStep - 1 + (c.mode == album::SyncTemplateLength));
        EXPECT_TRUE(main_->previewArea().ScrollBox14->isVisible()) << "the still covers the first frames";
        int step = 0;
        // The 1000-step cap ends the loop if the preview never stops.
        while (previewRunning() && step < 1000) {
            // The template movie has 100 frames, so the frame wraps to 0 after 99.
            pollAt(step % 100);
            main_->Timer3Timer();  // the same frame again is no step
            ++step;
            // Four polls have shown frames 0 to 3.
            if (step == 4) {
                EXPECT_FALSE(main_->previewArea().ScrollBox14->isVisible()) << "frame 3 shows the movie";
                EXPECT_TRUE(main_->previewArea().ScrollBox10->isVisible());
                EXPECT_FALSE(main_->suiButton1->isEnabled());
            }
            // 25 steps have passed, which shows as one second.
            if (step == 26) {
                EXPECT_EQ(main_->previewArea().Label5->text(), "00:00:01");
            }
            // The step before the end must still be running, with the track bar on it.
            if (step == c.endStep - 1) {
                EXPECT_TRUE(previewRunning()) << "not over one step early";
                EXPECT_EQ(main_->previewArea().TrackBar1->value(), step);
            }
        }
        EXPECT_EQ(step, c.endStep);
        // Edit2 holds the number of the last step that was shown.
        EXPECT_EQ(main_->Edit2->text(), QString::number(c.endStep - 1));
        EXPECT_EQ(main_->previewArea().Label5->text(), "00:00:00");
        EXPECT_EQ(main_->previewArea().TrackBar1->value(), 0);
        EXPECT_EQ(effects()->FrameNum(), 0);
        EXPECT_FALSE(effects()->Playing());
        EXPECT_TRUE(allEnabled(main_->EditCommandSet()));
        // At the end the pictures are dealt again from the first photo, so the first stage picture
        // matches the first group's picture.
        EXPECT_EQ(readFile(work("zhzp/tupian1.jpg")), readFile(work("zpyjj/zpyjj1.jpg")))
            << "the first group is dealt afresh";
    }
}

// The mean of the channels of what the preview area shows.
double meanBrightness(QWidget* area) {
    // The grab is converted to RGB32 so that every pixel reads the same way, whatever format the
    // grab had.
    const QImage image = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += qRed(p) + qGreen(p) + qBlue(p);
        }
    // The result is the mean over all pixels and all three channels, so it lies between 0 and 255.
    return sum / (3.0 * image.width() * image.height());
}

// Without an outro the preview's last two seconds fade to black: a second
// before the end the area shows half of what it would, on the frame before
// the last nearly nothing; after the end the shade is gone. With an outro
// nothing darkens.
TEST_F(PlayWindowTest, ThePreviewsLastFramesDarkenWithoutAnOutro) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    importPhotos(makePhotos(3));
    QWidget* area = main_->previewArea().suiGroupBox2;
    // The shade is looked up by its object name among the main window's children.
    QWidget* shade = main_->findChild<QWidget*>(QStringLiteral("EndingShade"));
    ASSERT_NE(shade, nullptr);
    startHeldPreview();
    // Both maps are keyed by step; the unshaded value is measured with the shade hidden for a
    // moment.
    std::map<int, double> shown, unshaded;  // steps: brightness with and without the shade
    for (int step = 1; previewRunning() && step <= 100; ++step) {
        // Step 1 polls frame 99 and step 2 polls frame 0; from then on step n shows frame n − 2.
        pollAt((step + 98) % 100);
        if (step == 40 || step == 75 || step == 99) {
            shown[step] = meanBrightness(area);
            // The shade's visibility is saved so that hiding it to measure does not change what
            // the next poll finds.
            const bool shaded = !shade->isHidden();
            shade->hide();
            unshaded[step] = meanBrightness(area);
            shade->setVisible(shaded);
        }
    }
    EXPECT_FALSE(previewRunning());
    ASSERT_GT(unshaded[75], 20) << "the preview shows a picture";
    // Step 40 lies outside the last 50 steps, so the shade must leave the picture unchanged.
    EXPECT_DOUBLE_EQ(shown[40], unshaded[40]) << "before the last two seconds";
    // Step 75 is halfway through the last 50 steps, which matches the expected ratio of 0.5.
    EXPECT_NEAR(shown[75] / unshaded[75], 0.5, 0.03) << "a second before the end";
    EXPECT_LT(shown[99], unshaded[99] * 0.05) << "the frame before the last, nearly black";
    EXPECT_TRUE(shade->isHidden()) << "idle again";
}

// An installed wide design plays in the preview: loading it makes the wide
// picture of a photo imported before, the preview deals that picture, and at
// rest a 16:9 photo covers the movie's whole 16:9 stage.
TEST_F(PlayWindowTest, AnInstalledWideDesignPlaysInThePreviewWithWidePictures) {
    ASSERT_TRUE(startUp());
    // The design is read from the build's content folder, so the content target has to be built
    // first.
    const QString wide = QStringLiteral(ALBUM_BINARY_DIR "/content/") + album::installfiles::TemplatesFolder +
                         QStringLiteral("/试用模板 宽屏.avi");
    ASSERT_TRUE(QFile::exists(wide)) << "build the album_content target first";
    const QColor colour(40, 170, 90);
    // A 1280×720 photo has the same 16:9 shape as the design's stage.
    importPhotos(
        {albumtest::writePhoto(sources_.filePath(QStringLiteral("wide.jpg")), QSize(1280, 720), colour, colour)});
    const QString widePicture = work(album::workfiles::stagePhotoFile(1, album::workfiles::PictureDetail::Standard,
                                                                      album::workfiles::PictureShape::Wide));
    EXPECT_FALSE(QFile::exists(widePicture)) << "import makes the loaded shape's picture only";
    importTemplate(wide);
    // Loading the design sets a 512×288 stage and makes a 576×324 wide picture for the photo
    // imported before; both are 16:9.
    EXPECT_EQ(state().templatePictureShape, QSize(512, 288));
    EXPECT_EQ(QImage(widePicture).size(), QSize(576, 324));

    startHeldPreview();
    ASSERT_TRUE(previewRunning());
    // The picture staged for the first slot is the wide one.
    EXPECT_EQ(readFile(work(album::workfiles::stagePictureFile(1))), readFile(widePicture));
    // The first photo's rest, stepped to frame by frame.
    for (int f = 0; f <= 22; ++f) pollAt(f);
    const QImage shown = effects()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The stage is fitted inside the grab and centred; for example, a 640×480 grab would give a
    // 640×360 stage from y = 60.
    const QSize stage = QSize(512, 288).scaled(shown.size(), Qt::KeepAspectRatio);
    const QRect onControl(QPoint((shown.width() - stage.width()) / 2, (shown.height() - stage.height()) / 2), stage);
    int near = 0;
    for (int y = onControl.top(); y <= onControl.bottom(); ++y)
        for (int x = onControl.left(); x <= onControl.right(); ++x) {
            const QRgb p = shown.pixel(x, y);
            // A pixel counts when its three channel distances from the colour sum to less than 45;
            // the comparison adds 1 or 0.
            near += std::abs(qRed(p) - colour.red()) + std::abs(qGreen(p) - colour.green()) +
                        std::abs(qBlue(p) - colour.blue()) <
                    45;
        }
    EXPECT_GE(near, 0.9 * onControl.width() * onControl.height()) << "the photo covers the wide stage";
    // Stops the preview that is still running.
    main_->suiButton3->click();
}

TEST_F(PlayWindowTest, EffectsMovieRequestsPhotosAndStopGivesBackTheCommands) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    importPhotos(makePhotos(3));
    startHeldPreview();
    // Maps each picture file to the photo whose bytes it matches, or to 0 when it matches none or
    // is empty.
    const auto pictures = [&](int count) {
        QList<int> shown;
        for (int n = 1; n <= count; ++n) {
            const QByteArray picture = readFile(work(album::workfiles::pictureFile(n)));
            int photo = 0;
            for (int p = 1; p <= 3 && !photo; ++p)
                if (!picture.isEmpty() && picture == readFile(work(album::workfiles::photoFile(p)))) photo = p;
            shown << photo;
        }
        return shown;
    };
    // Five slots dealt from three photos cycle 1, 2, 3, 1, 2, which leaves the cursor at 5 mod 3 =
    // 2.
    EXPECT_EQ(pictures(5), QList<int>({1, 2, 3, 1, 2}));
    EXPECT_EQ(state().photoCursor, 2);

    pollAt(0);
    // A request made while the movie stands at frame 0 is ignored.
    emit effects()->OnFSCommand("tupian=3", "");
    EXPECT_EQ(pictures(5), QList<int>({1, 2, 3, 1, 2})) << "at frame 0 the request is ignored";

    pollAt(10);
    // A count of 16, a count of 0 and a non-number are each ignored.
    for (const char* ignored : {"tupian=16", "tupian=0", "tupian=x"}) {
        emit effects()->OnFSCommand(ignored, "");
        EXPECT_EQ(pictures(5), QList<int>({1, 2, 3, 1, 2})) << ignored;
    }
    emit effects()->OnFSCommand("tupian=3", "");
    // Three pictures dealt from cursor 2 start at photo 3, and (2 + 3) mod 3 leaves the cursor at
    // 2.
    EXPECT_EQ(pictures(3), QList<int>({3, 1, 2}));
    EXPECT_FALSE(QFile::exists(work(album::workfiles::pictureFile(4)))) << "only the group's files are left";
    EXPECT_EQ(state().photoCursor, 2);

    // Stop ends the timers, returns the commands, resets the position and the cursor, and keeps
    // the pictures already dealt.
    main_->suiButton3->click();
    EXPECT_TRUE(allEnabled(main_->EditCommandSet()));
    for (QTimer* timer : {main_->Timer2, main_->Timer3, main_->Timer6}) EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(main_->previewArea().Label5->text(), "00:00:00");
    EXPECT_EQ(main_->previewArea().TrackBar1->value(), 0);
    EXPECT_EQ(effects()->FrameNum(), 0);
    EXPECT_TRUE(main_->previewArea().ScrollBox10->isVisible());
    EXPECT_EQ(state().photoCursor, 0);
    EXPECT_EQ(pictures(3), QList<int>({3, 1, 2})) << "stop leaves the picture files";
}

TEST_F(PlayWindowTest, IntroAndOutroFrameThePhotoPart) {
    ASSERT_TRUE(startUp());
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100));
    importPhotos(makePhotos(3));
    // Both outro copies get a 10-frame movie; the outro control loads copy 1.
    for (int copy : {1, 2}) writeFile(work(album::workfiles::outroMovieCopy(copy)), albumtest::minimalSwf(10));
    TShockwaveFlash* outro = main_->previewArea().Pian_Wei_FLASH;
    outro->setMovie(work(album::workfiles::outroMovieCopy(1)));
    state().outroMovie = work(album::workfiles::outroMovieCopy(1));
    // A 0.5 s WAV is played as the intro.
    const QString intro = makeWav("intro.wav", 0.5);
    state().introMovie = intro;
    main_->previewArea().WindowsMediaPlayer3->setURL(intro);

    main_->suiButton1->click();
    // The 100-frame photo part plus the 10-frame outro.
    EXPECT_EQ(main_->previewArea().TrackBar1->maximum(), 110) << "the photo part and the outro";
    // The intro runs first, on Timer2, while Timer3 stays idle.
    EXPECT_TRUE(main_->Timer2->isActive());
    EXPECT_FALSE(main_->Timer3->isActive());
    EXPECT_TRUE(main_->previewArea().ScrollBox11->isVisible());
    // The intro fills the preview area, as the effects movie does.
    const QSize area = main_->previewArea().xiao_guo_Flash->size();
    EXPECT_EQ(area, main_->previewArea().suiGroupBox2->size());
    EXPECT_EQ(main_->previewArea().WindowsMediaPlayer3->geometry(), QRect(QPoint(0, 0), area));
    EXPECT_EQ(main_->previewArea().ScrollBox11->geometry(), QRect(QPoint(0, 0), area));
    ASSERT_TRUE(waitUntil([&] { return main_->Timer3->isActive(); }, 5000)) << "the intro's end starts the photos";
    EXPECT_FALSE(main_->Timer2->isActive());
    EXPECT_FALSE(main_->previewArea().ScrollBox14->isVisible()) << "no still after an intro";
    // The effects movie is held, so the loop below moves it.
    effects()->Stop();

    int step = 0;
    while (previewRunning() && step < 200) pollAt(step++ % 100);
    EXPECT_EQ(step, 100);
    EXPECT_EQ(main_->previewArea().Label5->text(), "00:00:04") << "the intro's 0.5 s adds 12 frames to 100";
    ASSERT_TRUE(main_->Timer6->isActive()) << "the outro follows";
    EXPECT_TRUE(QFile::exists(work("pwwjj/pwtp.jpg")));
    EXPECT_EQ(outro->geometry(), QRect(QPoint(0, 0), area)) << "the outro fills the preview area";
    EXPECT_EQ(main_->previewArea().ScrollBox12->geometry(), QRect(QPoint(0, 0), area));
    EXPECT_FALSE(allEnabled(main_->EditCommandSet()));
    outro->Stop();
    // The outro is driven by hand through Timer6's handler, at most 20 frames.
    for (int frame = 0; main_->Timer6->isActive() && frame < 20; ++frame) {
        outro->setFrameNum(frame);
        main_->Timer6Timer();
        if (frame == 5) {
            // Frames 0 to 5 are six outro steps after the photo part's 100: 106.
            EXPECT_EQ(main_->previewArea().TrackBar1->value(), 106);
        }
    }
    // The 10-frame outro ends on frame 9.
    EXPECT_EQ(outro->FrameNum(), 9) << "the outro ends on its last frame";
    EXPECT_TRUE(allEnabled(main_->EditCommandSet()));
    EXPECT_FALSE(main_->previewArea().ScrollBox12->isVisible());
    EXPECT_TRUE(main_->previewArea().ScrollBox10->isVisible());
    EXPECT_EQ(main_->previewArea().Label5->text(), "00:00:00");
    EXPECT_EQ(main_->previewArea().TrackBar1->value(), 0);
}

TEST_F(PlayWindowTest, PreviewWithoutTemplateOrPhotos) {
    ASSERT_TRUE(startUp());
    // With no template, a preview shows ScrollBox13, starts no timer and leaves the commands
    // enabled.
    main_->suiButton1->click();
    EXPECT_TRUE(main_->previewArea().ScrollBox13->isVisible());
    EXPECT_FALSE(main_->Timer3->isActive());
    EXPECT_TRUE(allEnabled(main_->EditCommandSet()));

    // A template with a playable video but no photos plays that video in WindowsMediaPlayer1
    // instead of the effects preview.
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 100, playableVideo()));
    main_->suiButton1->click();
    EXPECT_TRUE(main_->previewArea().ScrollBox9->isVisible());
    EXPECT_EQ(main_->previewArea().WindowsMediaPlayer1->playState(), TWindowsMediaPlayer::Playing);
    EXPECT_FALSE(main_->Timer3->isActive());
    EXPECT_FALSE(allEnabled(main_->EditCommandSet()));
    main_->suiButton3->click();
    EXPECT_NE(main_->previewArea().WindowsMediaPlayer1->playState(), TWindowsMediaPlayer::Playing);
    EXPECT_TRUE(allEnabled(main_->EditCommandSet()));
}

TEST_F(PlayWindowTest, PreviewRunsOnItsOwnTimerAndPlaysTheSongs) {
    ASSERT_TRUE(startUp());
    // A 25-frame template is one second long, so the real timers finish it quickly.
    importTemplate(writeTemplate("t.avi", {{1, 50, 5}}, 25));
    importPhotos(makePhotos(2));
    importSongs({makeWav("a.wav", 3.0)});
    main_->suiButton1->click();
    // The sound track is found among the main window's children by its type.
    auto* sound = main_->findChild<PreviewSoundTrack*>();
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sound->playing(); }, 3000)) << "the song plays with the photo part";
    ASSERT_TRUE(waitUntil([&] { return allEnabled(main_->EditCommandSet()); }, 5000)) << "a one-second movie ends";
    EXPECT_FALSE(sound->playing()) << "the sound ends with the photo part";
    // The last of the 25 steps is number 24.
    EXPECT_EQ(main_->Edit2->text(), "24");

    // With the music box unchecked, the next preview runs with no sound.
    main_->previewArea().PreviewMusicBox->setChecked(false);
    main_->suiButton1->click();
    // Waits until the preview has passed step 5, so the sound has had time to start if it were
    // going to.
    ASSERT_TRUE(waitUntil([&] { return main_->Edit2->text().toInt() > 5; }, 3000));
    EXPECT_FALSE(sound->playing()) << "the check box turns the sound off";
    main_->suiButton3->click();
}

}  // namespace
