// Production from the main window's output commands: the refusals, the
// production window with the real conversion library (a finished album, a
// stopped one), a failing library shown in the window, the settings dialogs,
// and the produced frames against the same movie drawn the way the preview
// draws it.

#include "albumwindowfixture.h"
#include "chinesetext.h"
#include "introoutro/ending.h"
#include "lyrics/lyricstyle.h"
#include "media/mediaplayer.h"
#include "movies.h"
#include "photos/crop.h"
#include "pm/message.h"
#include "preview/previewarea.h"
#include "preview/previewsteps.h"
#include "production/compositor.h"
#include "production/production.h"
#include "production/productionwindows.h"
#include "productionfixture.h"
#include "recordinglibrary.h"
#include "shell/albumfile.h"
#include "shell/workfiles.h"
#include "swf/flashcontrol.h"
#include "swf/player.h"
#include "templates/templateformat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <cmath>
#include <csignal>
#include <functional>
#include <map>

using testing_support::waitUntil;

// Stands in for the desktop's handler of file URLs while it lives: records
// what the program asks to open instead of starting a file manager.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    FolderOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FolderOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

namespace {

constexpr QSize kFrameSize(352, 288);

struct Decoded {
    bool clean = false;  // ffmpeg decoded to the end with no error
    QString errors;
    std::vector<QImage> frames;
};

// Every frame of `file` as 352 x 288 RGB.
Decoded decode(const QString& file) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-i", file, "-vf", "scale=352:288", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    Decoded decoded;
    if (!ffmpeg.waitForFinished(60000)) return decoded;
    const QByteArray out = ffmpeg.readAllStandardOutput();
    decoded.errors = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    decoded.clean = ffmpeg.exitCode() == 0 && decoded.errors.trimmed().isEmpty();
    const qsizetype bytes = qsizetype(kFrameSize.width()) * kFrameSize.height() * 3;
    for (qsizetype at = 0; at + bytes <= out.size(); at += bytes)
        decoded.frames.push_back(QImage(reinterpret_cast<const uchar*>(out.constData() + at), kFrameSize.width(),
                                        kFrameSize.height(), kFrameSize.width() * 3, QImage::Format_RGB888)
                                     .copy());
    return decoded;
}

// The effects movie as the preview draws it: played from its first frame,
// its "tupian=N" requests answered by the preview's own dealing from a
// restarted photo cursor, each frame drawn by the same engine at 352 x 288.
std::vector<QImage> previewFrames(album::AlbumState state, int count) {
    album::RestartPhotos(state);
    swf::Player player;
    std::vector<QImage> frames;
    if (!player.loadFile(state.workDir + album::workfiles::effectsMovieCopy(1))) return frames;
    player.stop();
    QStringList requests;
    player.setFsCommandHandler([&](const QString& command, const QString&) { requests << command; });
    for (int k = 0; k < count; ++k) {
        player.gotoFrame(k + 1);
        while (!requests.isEmpty()) album::HandleEffectsCommand(state, requests.takeFirst(), k);
        frames.push_back(player.renderImage(kFrameSize, swf::Quality::High));
    }
    return frames;
}

class ProductionWindowTest : public albumtest::AlbumWindowTest {
protected:
    void SetUp() override {
        AlbumWindowTest::SetUp();
        ASSERT_TRUE(output_.isValid());
        // Answers the windows that a production opens, as a person would.
        watcher_.setInterval(10);
        QObject::connect(&watcher_, &QTimer::timeout, [this] { watch(); });
        watcher_.start();
    }

    // A template whose effects movie shows the dealt pictures: `groups`
    // groups of two pictures, `framesPerGroup` frames each.
    QString writeEffectsTemplate(int groups, int framesPerGroup) {
        moviemaker::EffectsDesign design;
        design.name = QStringLiteral("album");
        design.totalFrames = groups * framesPerGroup;
        for (int g = 1; g <= groups; ++g) {
            design.groupPhotoCounts.push_back(2);
            design.groupEndFrames.push_back(g * framesPerGroup);
        }
        const moviemaker::EffectsMovie movie = moviemaker::BuildEffectsMovie(design);
        const QByteArray video(4096, 'v');
        auto trailer = album::templateformat::BuildTemplateTrailer(video.size(), movie.swf.size(), movie.groups);
        EXPECT_TRUE(trailer.ok());
        const QString path = sources_.filePath("album.avi");
        testing_support::writeFile(path, video + movie.swf + *trailer);
        return path;
    }

    // Starts up with a template of three groups (75 frames) and three photos.
    void startAlbum(int framesPerGroup = 25) {
        ASSERT_TRUE(startUp());
        importTemplate(writeEffectsTemplate(3, framesPerGroup));
        ASSERT_TRUE(main_->hasValidTemplate());
        importPhotos(makePhotos(3));
        ASSERT_EQ(state().photos.size(), 3);
    }

    // Clicks an output command, answering the save chooser with `name`.
    void produce(QPushButton* command, const QString& name) {
        chooser_.answers << QStringList{name};
        command->setEnabled(true);
        command->click();
    }

    TfrmMain* productionWindow() const { return window<TfrmMain>(); }
    QString out(const QString& name) const { return output_.filePath(name); }

    void watch() {
        if (!main_) return;
        TfrmMain* production = productionWindow();
        if (production && production->isVisible()) {
            productionShown_ = true;
            if (duringProduction) duringProduction(*production);
        }
        auto* finished = window<TForm10>();
        if (finished && finished->isVisible()) {
            ++finishedShown_;
            auto* openFolder = finished->findChild<QPushButton*>(QStringLiteral("OpenFolderButton"));
            const bool offered = openFolder && openFolder->isVisible();
            finished_.append({finished->windowTitle(), finished->Label1->text(), offered});
            if (offered) openFolder->click();
            finished->suiButton1->click();
        }
    }

    // What a finished dialog showed: caption, text, and whether it offered
    // to open the output's folder (the test then pressed that button).
    struct Finished {
        QString caption;
        QString text;
        bool offersFolder = false;
    };

    QTemporaryDir output_;
    QTimer watcher_;
    bool productionShown_ = false;
    int finishedShown_ = 0;
    QList<Finished> finished_;
    // The folders the finished dialog asked the desktop to open.
    FolderOpener opener_;
    // Run by the watcher while the production window is on screen.
    std::function<void(TfrmMain&)> duringProduction;
};

TEST_F(ProductionWindowTest, OutputCommandsRefuseAnAlbumWithoutTemplateOrPhotos) {
    ASSERT_TRUE(startUp());
    const QList<QPushButton*> commands = {main_->suiButton2, main_->suiButton12, main_->suiButton13, main_->suiButton14,
                                          main_->suiButton20};
    auto clickAll = [&] {
        for (QPushButton* command : commands) {
            command->setEnabled(true);
            command->click();
        }
    };
    clickAll();
    importTemplate(writeEffectsTemplate(1, 25));
    ASSERT_TRUE(main_->hasValidTemplate());
    const qsizetype asked = chooser_.requests.size();
    clickAll();

    QStringList expected;
    for (int i = 0; i < 5; ++i) expected << QStringLiteral("没有导入模板.");
    for (int i = 0; i < 5; ++i) expected << QStringLiteral("没有导入照片.");
    QStringList shown = catcher_.texts();
    shown.removeIf([](const QString& text) {
        return text != QStringLiteral("没有导入模板.") && text != QStringLiteral("没有导入照片.");
    });
    EXPECT_EQ(shown, expected);
    // The save chooser was never asked, no production window opened.
    EXPECT_EQ(chooser_.requests.size(), asked);
    EXPECT_FALSE(productionShown_);
    EXPECT_EQ(finishedShown_, 0);
    EXPECT_TRUE(QDir(output_.path()).isEmpty());
}

TEST_F(ProductionWindowTest, AnExistingOutputIsRefusedOnceItsExtensionIsAdded) {
    startAlbum();
    testing_support::writeFile(out("album.mpg"), "mine");
    state().photoCursor = 2;
    produce(main_->suiButton12, out("album"));  // VCD: album -> album.mpg

    ASSERT_FALSE(catcher_.messages().isEmpty());
    EXPECT_EQ(catcher_.messages().last().text, QStringLiteral("文件已存在! 不能完成操作."));
    EXPECT_EQ(catcher_.messages().last().caption, QStringLiteral("文件已存在"));
    EXPECT_EQ(testing_support::readFile(out("album.mpg")), QByteArray("mine"));
    EXPECT_FALSE(productionShown_);
    EXPECT_EQ(finishedShown_, 0);
    // The first batch was dealt from photo 1 all the same.
    EXPECT_EQ(state().outputFormat, QStringLiteral("VCD"));
    EXPECT_EQ(testing_support::readFile(work(album::workfiles::pictureFile(1))),
              testing_support::readFile(work(album::workfiles::photoFile(1))));
}

// The desktop's own save chooser: choosing a file that exists is not met by
// an offer to replace it (the program never replaces a file); the refusal
// comes once, from the output command.
TEST_F(ProductionWindowTest, TheSaveChooserDoesNotOfferToReplaceWhatIsThenRefused) {
    startAlbum();
    testing_support::writeFile(out("taken.mpg"), "mine");
    album::setFileChooserBackend(nullptr);
    QStringList questions;  // boxes other than the program's messages
    bool chosen = false;
    QTimer person;
    person.setInterval(10);
    QObject::connect(&person, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible() && box->objectName() != QLatin1String(pm::kMessageBoxName)) {
                // Asked to replace: the user says yes, as in the fault report.
                questions << box->text();
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
                else box->accept();
            }
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible() && !chosen) {
                chosen = true;
                dialog->selectFile(out("taken.mpg"));
                // After this tick, so that a question it asks is answered here.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        }
    });
    person.start();
    main_->suiButton12->setEnabled(true);
    main_->suiButton12->click();
    person.stop();
    album::setFileChooserBackend(&chooser_);

    EXPECT_TRUE(chosen);
    EXPECT_TRUE(questions.isEmpty()) << questions.join(u'|').toStdString();
    EXPECT_EQ(catcher_.texts().count(QStringLiteral("文件已存在! 不能完成操作.")), 1)
        << catcher_.texts().join(u'|').toStdString();
    EXPECT_FALSE(productionShown_);
    EXPECT_EQ(finishedShown_, 0);
    EXPECT_EQ(testing_support::readFile(out("taken.mpg")), QByteArray("mine"));
}

TEST_F(ProductionWindowTest, AVcdAlbumIsMadeFromTheWindow) {
    startAlbum();
    long long maximum = -1;
    QStringList times;
    duringProduction = [&](TfrmMain& window) {
        maximum = window.suiProgressBar1->maximum();
        if (window.TimeLabel->isVisible()) times << window.TimeLabel->text();
    };
    produce(main_->suiButton12, out("album"));
    // The window shows the time taken and the conversion's estimate of the
    // time left, as the command line's progress line does.
    ASSERT_FALSE(times.isEmpty());
    const QRegularExpression timeLine(QStringLiteral("^已用时间 \\d\\d:\\d\\d:\\d\\d    剩余时间 \\d+:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(timeLine.match(times.last()).hasMatch()) << times.last().toStdString();

    EXPECT_TRUE(productionShown_);
    EXPECT_EQ(finishedShown_, 1);
    EXPECT_EQ(maximum, 74);  // Te - 1
    EXPECT_FALSE(productionWindow()->isVisible());
    const QString made = out("album.mpg");
    // The finished dialog names the file and opens its folder.
    ASSERT_EQ(finished_.size(), 1);
    EXPECT_EQ(finished_[0].caption, QStringLiteral("制作完成")) << finished_[0].caption.toStdString();
    EXPECT_TRUE(finished_[0].text.contains(made)) << finished_[0].text.toStdString();
    EXPECT_EQ(testing_support::EnglishLeftover(finished_[0].text), QString()) << finished_[0].text.toStdString();
    EXPECT_TRUE(finished_[0].offersFolder);
    EXPECT_EQ(opener_.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(made).absolutePath())});
    ASSERT_TRUE(QFileInfo::exists(made));
    EXPECT_FALSE(QFileInfo::exists(made + ".part"));
    const Decoded decoded = decode(made);
    EXPECT_TRUE(decoded.clean) << decoded.errors.toStdString();
    EXPECT_GE(decoded.frames.size(), 70u);
}

TEST_F(ProductionWindowTest, StopInTheMiddleKeepsAShorterPlayableAlbumUnderTheChosenName) {
    startAlbum(100);  // 12 seconds
    bool stopped = false;
    duringProduction = [&](TfrmMain& window) {
        if (!stopped && window.suiProgressBar1->value() >= 25 && window.suiButton1->isEnabled()) {
            stopped = true;
            window.suiButton1->click();
        }
    };
    produce(main_->suiButton20, out("short"));  // MPEG-4: short -> short.mp4

    EXPECT_TRUE(stopped);
    EXPECT_EQ(finishedShown_, 1);
    const QString made = out("short.mp4");
    // Said as it is: stopped, the shorter album kept under its name.
    ASSERT_EQ(finished_.size(), 1);
    EXPECT_EQ(finished_[0].caption, QStringLiteral("制作已停止")) << finished_[0].caption.toStdString();
    EXPECT_TRUE(finished_[0].text.contains(QStringLiteral("停止"))) << finished_[0].text.toStdString();
    EXPECT_TRUE(finished_[0].text.contains(made)) << finished_[0].text.toStdString();
    EXPECT_EQ(testing_support::EnglishLeftover(finished_[0].text), QString()) << finished_[0].text.toStdString();
    EXPECT_TRUE(finished_[0].offersFolder);
    EXPECT_EQ(opener_.opened, QList<QUrl>{QUrl::fromLocalFile(output_.path())});
    ASSERT_TRUE(QFileInfo::exists(made));
    EXPECT_FALSE(QFileInfo::exists(made + ".part"));
    EXPECT_FALSE(QFileInfo::exists(work(album::workfiles::CaptureBitmap)));
    const Decoded decoded = decode(made);
    EXPECT_TRUE(decoded.clean) << decoded.errors.toStdString();
    EXPECT_GE(decoded.frames.size(), 20u);
    EXPECT_LT(decoded.frames.size(), 200u);
}

TEST_F(ProductionWindowTest, ALibraryFailureIsShownInTheWindowAndClosingCallsNothingOnTheFreedConverter) {
    startAlbum();
    productiontest::RecordingLibrary library;
    library.convertResult = MCL_EOUTPUT;
    library.lastError = MCL_EOUTPUT;
    library.lastErrorText = QStringLiteral("write error");
    productionWindow()->setConversionLibrary(library);
    // The clarity chosen before the launch sizes the captures.
    main_->suiButton26->setEnabled(true);
    QTimer::singleShot(0, [this] {
        auto* clarity = window<TForm17>();
        clarity->suiRadioButton2->click();
        clarity->close();
    });
    main_->suiButton26->click();

    QString shown;
    QSize captureSize;
    duringProduction = [&](TfrmMain& window) {
        if (window.production()) captureSize = window.production()->compositor().effectsCaptureSize();
        if (!window.StatusLabel->text().isEmpty() && shown.isEmpty()) {
            shown = window.StatusLabel->text();
            window.close();
        }
    };
    produce(main_->suiButton2, out("broken"));  // AVI: broken -> broken.avi

    EXPECT_EQ(captureSize, QSize(704, 576));
    EXPECT_TRUE(shown.contains(out("broken.avi"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("写不进去"))) << shown.toStdString();
    EXPECT_EQ(finishedShown_, 1);
    // The finished dialog says it failed and why; there is no folder to open.
    ASSERT_EQ(finished_.size(), 1);
    EXPECT_EQ(finished_[0].caption, QStringLiteral("制作失败")) << finished_[0].caption.toStdString();
    EXPECT_TRUE(finished_[0].text.contains(out("broken.avi"))) << finished_[0].text.toStdString();
    EXPECT_TRUE(finished_[0].text.contains(QStringLiteral("写不进去"))) << finished_[0].text.toStdString();
    EXPECT_EQ(testing_support::EnglishLeftover(finished_[0].text), QString()) << finished_[0].text.toStdString();
    EXPECT_FALSE(finished_[0].offersFolder);
    EXPECT_TRUE(opener_.opened.isEmpty());
    EXPECT_EQ(library.callsOnFreedConverter, 0);
    EXPECT_EQ(library.count("Free"), 1);
    EXPECT_FALSE(QFileInfo::exists(out("broken.avi")));
    EXPECT_FALSE(QFileInfo::exists(out("broken.avi.part")));
}

// Frame k of the made album against frame k of the preview's picture, on
// both sides of the group changes (frames 25 and 50, where new photos are
// dealt).
TEST_F(ProductionWindowTest, MadeFramesMatchThePreviewsPicturesInEveryFormat) {
    startAlbum();
    struct Case {
        QPushButton* command;
        const char* name;
        double minimum;
    };
    const Case cases[] = {
        {main_->suiButton12, "vcd.mpg", 30.0},    // VCD
        {main_->suiButton13, "svcd.mpg", 30.0},   // SVCD
        {main_->suiButton14, "dvd.vob", 30.0},    // DVD
        {main_->suiButton20, "album.mp4", 35.0},  // MPEG-4
        {main_->suiButton2, "album.avi", 35.0},   // AVI: MPEG-4 video
    };
    const std::vector<QImage> preview = previewFrames(state(), 75);
    ASSERT_EQ(preview.size(), 75u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        produce(c.command, out(c.name));
        const Decoded decoded = decode(out(c.name));
        ASSERT_TRUE(decoded.clean) << decoded.errors.toStdString();
        ASSERT_GE(decoded.frames.size(), 74u);
        // The production shows the movie's first frame twice (the capture
        // made before the conversion, then the first frame's own), so movie
        // frame k is output frame k + 1; the album ends without an outro on
        // output frame 73, and its last two seconds fade to black.
        for (int k : {3, 20, 24, 27, 40, 49, 53, 66, 72}) {
            QImage expected = preview[k];
            album::FadeToBlack(expected, album::EndingFrameGain(73 - (k + 1)));
            EXPECT_GE(productiontest::psnr(decoded.frames[k + 1], expected), c.minimum) << "frame " << k;
        }
    }
    EXPECT_EQ(finishedShown_, 5);
}

TEST_F(ProductionWindowTest, TheProductionHandsTheLyricLinesToTheEffectsMovie) {
    startAlbum();
    productiontest::RecordingLibrary library;
    productionWindow()->setConversionLibrary(library);
    const QString lyricFile = sources_.filePath("song.lrc");
    testing_support::writeFile(lyricFile, "[00:01.00]first line\n[00:02.00]second line\n");
    album::MusicRow song;
    song.name = QStringLiteral("song");
    song.path = sources_.filePath("song.wav");
    song.duration = QStringLiteral("00:00:05");
    state().music = {song};
    state().lyrics = {album::LyricRow{QStringLiteral("song"), lyricFile}};

    QStringList lines;
    duringProduction = [&](TfrmMain& window) {
        // The effects movie exists once the lists are being filled.
        if (!window.production() || window.production()->ending() != album::production::Production::Ending::None ||
            window.production()->compositor().productionState() != album::production::StateStarted)
            return;
        const QString line = window.production()->compositor().effects().getVariable(QStringLiteral("LRC_geci"));
        if (!line.isEmpty() && !lines.contains(line)) lines << line;
    };
    produce(main_->suiButton12, out("lyrics"));

    EXPECT_EQ(lines, (QStringList{QStringLiteral("first line"), QStringLiteral("second line")}));
    EXPECT_EQ(finishedShown_, 1);
    EXPECT_TRUE(QFileInfo::exists(out("lyrics.mpg")));
}

// Magenta pixels in the lyric line's band of a 352 x 288 picture (the line is
// drawn from y 250 down).
int lyricInk(const QImage& picture) {
    const QImage frame = picture.scaled(kFrameSize).convertToFormat(QImage::Format_RGB32);
    int pixels = 0;
    for (int y = 240; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            if (qRed(p) > 170 && qGreen(p) < 110 && qBlue(p) > 170) ++pixels;
        }
    return pixels;
}

// In the preview, a line belongs to its song: with songs 1 and 2 having
// lyrics and song 3 none, song 2's line is gone over song 3, from the
// outro's picture of the album's last frame and from the movie once the
// preview stops.
TEST_F(ProductionWindowTest, ThePreviewsLyricLineEndsWithItsSong) {
    startAlbum();  // 75 frames: three songs of one second
    main_->previewArea().PreviewMusicBox->setChecked(false);
    for (const char* name : {"one", "two", "three"})
        state().music.append(album::MusicRow{QString::fromLatin1(name), sources_.filePath(name), "00:01"});
    for (const char* name : {"one", "two"}) {
        const QString path = sources_.filePath(QStringLiteral("%1.lrc").arg(name));
        testing_support::writeFile(path, "[00:00]" + QByteArray(name).toUpper() + "\n");
        state().lyrics.append(album::LyricRow{QString::fromLatin1(name), path});
    }
    ASSERT_TRUE(album::ChooseLyricColor(state().lyricStyle, 5));  // magenta
    for (int copy : {1, 2})
        testing_support::writeFile(work(album::workfiles::outroMovieCopy(copy)), albumtest::minimalSwf(10));
    state().outroMovie = work(album::workfiles::outroMovieCopy(1));
    main_->previewArea().Pian_Wei_FLASH->setMovie(state().outroMovie);

    TShockwaveFlash* effects = main_->previewArea().xiao_guo_Flash;
    const auto picture = [&] { return effects->player()->renderImage(kFrameSize, swf::Quality::High); };
    // Steps the held preview to movie frame `frame`; the line set by a step
    // is drawn by the next.
    const auto stepTo = [&](int frame) {
        effects->setFrameNum(frame);
        main_->Timer3Timer();
    };
    main_->suiButton1->click();
    effects->Stop();
    std::map<int, int> ink;
    for (int frame = 0; frame < 75 && main_->Timer3->isActive(); ++frame) {
        stepTo(frame);
        ink[frame] = lyricInk(picture());
    }
    EXPECT_GT(ink[10], 50) << "song 1's line";
    EXPECT_GT(ink[40], 50) << "song 2's line";
    for (int frame : {52, 60, 73}) EXPECT_EQ(ink[frame], 0) << "song 3 has no lyrics: frame " << frame;
    ASSERT_TRUE(main_->Timer6->isActive()) << "the outro follows";
    const QImage outroPicture(work(album::workfiles::OutroStillJpeg));
    ASSERT_FALSE(outroPicture.isNull());
    EXPECT_EQ(lyricInk(outroPicture), 0) << "the outro's picture carries no lyric";
    main_->suiButton3->click();

    // Stopped while song 2's line shows: the stopped movie shows none.
    main_->suiButton1->click();
    effects->Stop();
    for (int frame = 0; frame <= 40; ++frame) stepTo(frame);
    ASSERT_GT(lyricInk(picture()), 50);
    main_->suiButton3->click();
    EXPECT_EQ(lyricInk(picture()), 0);
    EXPECT_EQ(lyricInk(effects->Grab()), 0);
}

TEST_F(ProductionWindowTest, TvStandardDialogSetsTheStandardOnlyWithOk) {
    ASSERT_TRUE(startUp());
    auto* tv = window<TForm9>();
    main_->suiButton16->setEnabled(true);
    auto answer = [&](bool ntsc, bool ok) {
        QTimer::singleShot(0, [=] {
            (ntsc ? tv->suiRadioButton2 : tv->suiRadioButton1)->click();
            (ok ? tv->suiButton1 : tv->suiButton2)->click();
        });
        main_->suiButton16->click();
    };
    answer(true, true);
    EXPECT_EQ(state().tvStandard, QStringLiteral("NTSC"));
    answer(false, false);
    EXPECT_EQ(state().tvStandard, QStringLiteral("NTSC"));
    // The dialog keeps the last radio choice, not the standard.
    EXPECT_TRUE(tv->suiRadioButton1->isChecked());
    answer(false, true);
    EXPECT_EQ(state().tvStandard, QStringLiteral("PAL"));
}

// The 16:9 choices of the output dialogs reach the library: the 1080p clarity
// sizes the MPEG-4 frame (the 4:3 design captured at its shape inside it),
// the DVD's 16:9 shape, taken with OK, picks the wide DVD preset.
TEST_F(ProductionWindowTest, SixteenNineChoicesSizeTheFrameAndShapeTheDvd) {
    startAlbum();
    auto* clarity = window<TForm17>();
    auto* hd1080 = clarity->findChild<QRadioButton*>(QStringLiteral("Hd1080Radio"));
    ASSERT_TRUE(hd1080);
    EXPECT_EQ(hd1080->text(), QStringLiteral("全高清 1080p (16:9)"));
    auto* hd720 = clarity->findChild<QRadioButton*>(QStringLiteral("Hd720Radio"));
    ASSERT_TRUE(hd720);
    EXPECT_EQ(hd720->text(), QStringLiteral("高清 720p (16:9)"));
    main_->suiButton26->setEnabled(true);
    QTimer::singleShot(0, [&] {
        hd1080->click();
        clarity->close();
    });
    main_->suiButton26->click();
    EXPECT_EQ(state().pictureClarity, album::ClarityHd1080);

    productiontest::RecordingLibrary library;
    productionWindow()->setConversionLibrary(library);
    QSize captureSize;
    duringProduction = [&](TfrmMain& window) {
        if (window.production()) captureSize = window.production()->compositor().effectsCaptureSize();
    };
    produce(main_->suiButton20, out("wide"));  // MPEG-4
    EXPECT_EQ(library.callsNamed(QStringLiteral("VideoSetFrameSize")), QStringList{"VideoSetFrameSize(1920, 1080)"});
    EXPECT_EQ(captureSize.height(), 1080);
    EXPECT_LT(captureSize.width(), 1920);

    auto* tv = window<TForm9>();
    auto* wide = tv->findChild<QRadioButton*>(QStringLiteral("AspectWideRadio"));
    ASSERT_TRUE(wide);
    main_->suiButton16->setEnabled(true);
    auto answer = [&](QRadioButton* choice, bool ok) {
        QTimer::singleShot(0, [=] {
            choice->click();
            (ok ? tv->suiButton1 : tv->suiButton2)->click();
        });
        main_->suiButton16->click();
    };
    answer(wide, false);
    EXPECT_EQ(state().discAspect, album::AspectStandard);
    answer(wide, true);
    EXPECT_EQ(state().discAspect, album::AspectWide);

    productiontest::RecordingLibrary dvdLibrary;
    productionWindow()->setConversionLibrary(dvdLibrary);
    produce(main_->suiButton14, out("disc"));  // DVD
    EXPECT_EQ(dvdLibrary.callsNamed(QStringLiteral("SetFormatPreset")), QStringList{"SetFormatPreset(3, 0)"});
}

// ---- album files ----------------------------------------------------------------

const QString kTitle = QStringLiteral(" - 《Pelmaro》2012 －V8.0");

// Built through the windows, one photo cropped, made, saved and closed; the
// folder holding the album file and its sources moved; then opened and made
// by another run of the windows: the same video, frame by frame.
TEST_F(ProductionWindowTest, ASavedAlbumIsMadeTheSameByANewRunAfterItsFolderMoved) {
    startAlbum();
    auto upright = album::LoadCropSource(state(), 1);
    ASSERT_TRUE(upright.ok());
    ASSERT_TRUE(album::SaveCrop(state(), 1, *upright, {QPoint(-20, 30), QSize(380, 431)}, Qt::white));
    produce(main_->suiButton12, out("before"));
    ASSERT_TRUE(QFileInfo::exists(out("before.mpg")));

    chooser_.answers << QStringList{sources_.filePath(QStringLiteral("旅行"))};
    main_->SaveAlbumAsButton->click();
    ASSERT_TRUE(QFileInfo::exists(sources_.filePath(QStringLiteral("旅行.pmalbum"))));
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("旅行") + kTitle);
    EXPECT_FALSE(main_->hasUnsavedChanges());
    // Nothing unsaved: closing asks nothing and leaves nothing to recover.
    const qsizetype shown = catcher_.messages().size();
    main_->close();
    EXPECT_FALSE(main_->isVisible());
    EXPECT_EQ(catcher_.messages().size(), shown);
    EXPECT_FALSE(album::HasRecoveryFile());
    windows_.reset();
    main_ = nullptr;

    const QString moved = out(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(sources_.path(), moved));
    QProcess driver;
    driver.start(QStringLiteral(ALBUM_WINDOW_DRIVER),
                 {"make", moved + QStringLiteral("/旅行.pmalbum"), out(QStringLiteral("after.mpg"))});
    ASSERT_TRUE(driver.waitForFinished(180000));
    const QString said = QString::fromLocal8Bit(driver.readAllStandardError());
    ASSERT_EQ(driver.exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("message:"))) << "nothing missing: " << said.toStdString();

    const Decoded before = decode(out("before.mpg"));
    const Decoded after = decode(out("after.mpg"));
    ASSERT_GT(before.frames.size(), 60u);
    ASSERT_EQ(before.frames.size(), after.frames.size());
    double worst = 99.0;
    for (size_t i = 0; i < before.frames.size(); ++i)
        worst = std::min(worst, productiontest::psnr(before.frames[i], after.frames[i]));
    EXPECT_GE(worst, 45.0);
}

// The title names the album and marks unsaved changes; the recovery file
// follows every change within seconds; closing with changes asks first.
TEST_F(ProductionWindowTest, TheTitleMarksUnsavedChangesAndClosingAsksFirst) {
    ASSERT_TRUE(startUp());
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("未命名相册") + kTitle);
    EXPECT_FALSE(album::HasRecoveryFile());
    importPhotos(makePhotos(2));
    ASSERT_TRUE(waitUntil([] { return album::HasRecoveryFile(); }, 5000));
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("未命名相册 *") + kTitle);
    auto recovered = album::LoadAlbumFile(album::RecoveryFilePath());
    ASSERT_TRUE(recovered.ok());
    EXPECT_EQ(recovered->photos.size(), 2);
    // The recovery file lies outside the work folder.
    EXPECT_FALSE(album::RecoveryFilePath().startsWith(workDir_));

    catcher_.answers << QStringLiteral("取消");
    main_->close();
    EXPECT_TRUE(main_->isVisible());
    ASSERT_FALSE(catcher_.messages().isEmpty());
    EXPECT_TRUE(catcher_.messages().last().text.contains(QStringLiteral("未命名相册\" 有尚未保存的修改")))
        << catcher_.messages().last().text.toStdString();
    EXPECT_EQ(catcher_.messages().last().buttons,
              (QStringList{QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")}));
    EXPECT_TRUE(album::HasRecoveryFile());
    // Opening another album asks the same; cancelled, nothing is chosen.
    catcher_.answers << QStringLiteral("取消");
    const qsizetype asked = chooser_.requests.size();
    main_->OpenAlbumButton->click();
    EXPECT_EQ(chooser_.requests.size(), asked);
    EXPECT_TRUE(catcher_.messages().last().text.contains(QStringLiteral("有尚未保存的修改")));
    EXPECT_EQ(state().photos.size(), 2);

    catcher_.answers << QStringLiteral("保存");
    chooser_.answers << QStringList{out(QStringLiteral("album"))};
    main_->close();
    EXPECT_FALSE(main_->isVisible());
    auto saved = album::LoadAlbumFile(out(QStringLiteral("album.pmalbum")));
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_EQ(saved->photos.size(), 2);
    EXPECT_FALSE(album::HasRecoveryFile());
}

// A file that is no album file changes nothing; an album whose photo is gone
// opens without it and names it in one message.
// An album opened again shows its 16:9 choices in the output dialogs.
TEST_F(ProductionWindowTest, AnOpenedAlbumShowsItsSixteenNineChoices) {
    startAlbum();
    state().pictureClarity = album::ClarityHd720;
    state().discAspect = album::AspectWide;
    const QString file = out(QStringLiteral("wide.pmalbum"));
    chooser_.answers << QStringList{file};
    main_->SaveAlbumButton->click();
    ASSERT_TRUE(QFileInfo::exists(file));
    // The dialogs show other choices until the album is opened.
    window<TForm17>()->ShowClarity(album::ClarityStandard);
    window<TForm9>()->AspectStandardRadio->setChecked(true);

    chooser_.answers << QStringList{file};
    main_->OpenAlbumButton->click();
    EXPECT_EQ(state().pictureClarity, album::ClarityHd720);
    EXPECT_EQ(state().discAspect, album::AspectWide);
    EXPECT_TRUE(window<TForm17>()->findChild<QRadioButton*>(QStringLiteral("Hd720Radio"))->isChecked());
    EXPECT_FALSE(window<TForm17>()->suiRadioButton1->isChecked());
    EXPECT_TRUE(window<TForm9>()->findChild<QRadioButton*>(QStringLiteral("AspectWideRadio"))->isChecked());
}

TEST_F(ProductionWindowTest, ABadAlbumFileChangesNothingAndAMissingPhotoIsNamed) {
    startAlbum();
    const QString good = out(QStringLiteral("good.pmalbum"));
    chooser_.answers << QStringList{good};
    main_->SaveAlbumButton->click();  // never saved: asks where
    ASSERT_TRUE(QFileInfo::exists(good));

    const QString bad = out(QStringLiteral("bad.pmalbum"));
    testing_support::writeFile(bad, "{\"format\":\"pelmaro-album\",\"version\":9}");
    const QByteArray firstPhoto = testing_support::readFile(work(album::workfiles::photoFile(1)));
    chooser_.answers << QStringList{bad};
    main_->OpenAlbumButton->click();
    ASSERT_FALSE(catcher_.messages().isEmpty());
    EXPECT_TRUE(catcher_.messages().last().text.contains(QStringLiteral("较新版本")))
        << catcher_.messages().last().text.toStdString();
    EXPECT_EQ(state().photos.size(), 3);
    EXPECT_EQ(testing_support::readFile(work(album::workfiles::photoFile(1))), firstPhoto);
    EXPECT_EQ(main_->albumFile(), good);

    const QString gone = sources_.filePath(QStringLiteral("p2.jpg"));
    ASSERT_TRUE(QFile::remove(gone));
    const qsizetype shown = catcher_.messages().size();
    chooser_.answers << QStringList{good};
    main_->OpenAlbumButton->click();
    ASSERT_EQ(catcher_.messages().size(), shown + 1);
    EXPECT_TRUE(catcher_.messages().last().text.contains(gone)) << catcher_.messages().last().text.toStdString();
    EXPECT_EQ(state().photos.size(), 2);
    EXPECT_TRUE(main_->hasValidTemplate());
    EXPECT_EQ(main_->suiListView1->topLevelItemCount(), 2);
}

// Killed right after a change, the next start offers the change back and
// restores it; a start that declines it finds nothing the time after.
TEST_F(ProductionWindowTest, AfterAKillTheNextStartRestoresTheLastChange) {
    const QString photo = makePhotos(1).first();
    QProcess driver;
    driver.start(QStringLiteral(ALBUM_WINDOW_DRIVER), {"change", photo});
    ASSERT_TRUE(driver.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
            driver.waitForReadyRead(50);
            said += driver.readAllStandardOutput();
            return said.contains("ready") || driver.state() != QProcess::Running;
        },
        60000));
    ASSERT_TRUE(said.contains("ready")) << driver.readAllStandardError().toStdString();
    ::kill(pid_t(driver.processId()), SIGKILL);
    ASSERT_TRUE(driver.waitForFinished());
    ASSERT_TRUE(album::HasRecoveryFile());

    ASSERT_TRUE(startUp());
    ASSERT_FALSE(catcher_.messages().isEmpty());
    EXPECT_EQ(catcher_.messages().first().button, album::kRestoreQuestion);
    ASSERT_EQ(state().photos.size(), 1);
    EXPECT_EQ(state().photos[0].sourcePath, photo);
    EXPECT_FALSE(QImage(work(album::workfiles::photoFile(1))).isNull());
    EXPECT_EQ(main_->suiListView1->topLevelItemCount(), 1);
    EXPECT_TRUE(main_->hasUnsavedChanges());
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("未命名相册 *") + kTitle);

    // Killed again while restored: declined at the next start, it is gone.
    windows_.reset();
    main_ = nullptr;
    ASSERT_TRUE(album::HasRecoveryFile());
    catcher_.answers << QStringLiteral("不恢复");
    ASSERT_TRUE(startUp());
    EXPECT_TRUE(state().photos.isEmpty());
    EXPECT_FALSE(album::HasRecoveryFile());
}

}  // namespace

#include "test_productionwindows.moc"
