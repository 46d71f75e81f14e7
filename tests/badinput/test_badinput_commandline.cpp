// Bad input through the album maker's command line, one named row each: the
// command is run as a process with a broken input or a broken output place,
// or is stopped or killed on the way. Every row must end with its status and
// a one-line reason, change none of its input files, and leave under the
// chosen output name nothing but a playable video (and no part file).

#include "badfiles.h"
#include "chinesetext.h"
#include "photofixtures.h"
#include "shell/workfiles.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using testing_support::writeFile;

namespace {

using namespace badinput::rows;

// Output places: a plain folder; a folder already holding album.mpg; a read-only tmpfs; and a
// writable 256 KiB tmpfs that the long album outgrows.
enum class Place { Plain, ExistingFile, ReadOnlyFolder, FullDisk };
// CtrlC sends SIGINT and Kill sends SIGKILL, each once the progress has passed a fifth of the
// album.
enum class Interrupt { None, CtrlC, Kill };

// A row with a null `file` adds no bad file, and its `option` is empty. `exitCode` is not compared
// for Kill rows.
struct CommandRow {
    const char* name;
    const char* option;     // the option the bad file is given to ("" for none)
    const char* file;       // the bad file's name
    QByteArray (*bytes)();  // its contents
    int exitCode;
    QStringList words;  // the reason on the last line names these
    Place place = Place::Plain;
    Interrupt interrupt = Interrupt::None;
};

// gtest prints a row by its name only, keeping failure output readable.
void PrintTo(const CommandRow& row, std::ostream* os) { *os << row.name; }

// -1 stays when the program never started or did not end with a normal exit.
struct Result {
    int exitCode = -1;
    QByteArray err;
};

class BadInputCommandLine : public ::testing::TestWithParam<CommandRow> {
protected:
    // Builds the program's system folder, with its work sub-folders under qorvix_1, and a private
    // runtime folder. It also writes the good inputs: a 3×25 template, two photos and the WAV
    // tone.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        inputs_ = dir_.filePath(QStringLiteral("inputs"));
        system_ = dir_.filePath(QStringLiteral("system"));
        for (const QString& sub : album::workfiles::subFolders())
            ASSERT_TRUE(QDir().mkpath(system_ + QStringLiteral("/qorvix_1/") + sub));
        ASSERT_TRUE(testing_support::makePrivateFolder(dir_.filePath(QStringLiteral("runtime"))));
        templ_ = inputs_ + QStringLiteral("/album.avi");
        writeFile(templ_, badinput::effectsTemplate(3, 25));
        for (int i = 1; i <= 2; ++i)
            photos_ << albumtest::writePhoto(inputs_ + QStringLiteral("/p%1.jpg").arg(i), QSize(320, 240),
                                             i == 1 ? Qt::red : Qt::blue, Qt::green);
        song_ = inputs_ + QStringLiteral("/song.wav");
        writeFile(song_, badinput::toneWav());
    }
    // Unmounts only when the test mounted something. A row that failed before mounting leaves
    // mounted_ empty.
    void TearDown() override {
        if (!mounted_.isEmpty()) badinput::unmount(mounted_);
    }

    // The system folder variable points the program at system_. The runtime folder is kept private
    // to this test, and the offscreen platform lets the program run without a display.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ALBUMSTUDIO_SYSTEM_DIR"), system_);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // Runs the album maker; with an interrupt, sends it once the progress
    // has passed a fifth of the album.
    Result run(const QStringList& arguments, Interrupt interrupt = Interrupt::None) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(ALBUM_MAKER_PROGRAM), arguments);
        Result result;
        // The exit code stays -1 when the program never started.
        if (!process.waitForStarted()) return result;
        if (interrupt != Interrupt::None) {
            QElapsedTimer clock;
            clock.start();
            bool far = false;
            // Reads stderr in 100 ms slices for up to 120 s and parses the count after the last
            // "frame ". For "frame 31/150", 31*5 = 155 ≥ 150, so the run counts as far enough
            // along. A zero total never qualifies.
            while (!far && clock.elapsed() < 120000 && process.state() == QProcess::Running) {
                process.waitForReadyRead(100);
                result.err += process.readAllStandardError();
                const qsizetype at = result.err.lastIndexOf("frame ");
                if (at < 0) continue;
                const QList<QByteArray> counts = result.err.mid(at + 6).split(' ').first().split('/');
                far = counts.size() == 2 && counts[1].toInt() > 0 && counts[0].toInt() * 5 >= counts[1].toInt();
            }
            EXPECT_TRUE(far) << "the progress never passed a fifth: " << result.err.toStdString();
            if (far) {
                // Records whether the part file existed at the moment of the interrupt; the Kill
                // row checks this later.
                interruptedPartExisted_ = QFileInfo::exists(output_ + QStringLiteral(".part"));
                ::kill(pid_t(process.processId()), interrupt == Interrupt::Kill ? SIGKILL : SIGINT);
            }
        }
        // On a 180 s timeout the program is killed so the test cannot hang, and the failure is
        // recorded.
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the album maker did not finish";
        }
        result.err += process.readAllStandardError();
        // A run killed by a signal ends abnormally, so its code becomes -1.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return result;
    }

    QTemporaryDir dir_;
    QString inputs_, system_, templ_, song_, mounted_;
    QStringList photos_;
    QString output_;
    bool interruptedPartExisted_ = false;
};

TEST_P(BadInputCommandLine, EndWithAOneLineReasonKeepTheInputsAndLeaveOnlyPlayableOutput) {
    const CommandRow& row = GetParam();
    const QString folder = dir_.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    output_ = folder + QStringLiteral("/album.mpg");
    // An earlier file at the chosen name must survive byte for byte.
    if (row.place == Place::ExistingFile) writeFile(output_, "an earlier album");
    if (row.place == Place::ReadOnlyFolder || row.place == Place::FullDisk) {
        // 256 KiB are mounted read-only for ReadOnlyFolder. For FullDisk they stay writable, and
        // the long album fills them.
        const QString refused = badinput::mountTmpfs(folder, 256, row.place == Place::ReadOnlyFolder);
        ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
        mounted_ = folder;
    }

    // Index 5 holds the template path, which template rows overwrite below.
    QStringList arguments = {"--make", output_, "--format", "vcd", "--template", templ_};
    const bool longAlbum = row.interrupt != Interrupt::None || row.place == Place::FullDisk;
    // Interrupted and full-disk rows need a long run. Syncing to the photos makes the twenty
    // photos set the album's length.
    if (longAlbum)
        arguments << "--sync"
                  << "photos";
    QStringList photos = photos_;
    // Twenty photos shown in turn: ten passes of the movie, 30 seconds.
    if (longAlbum)
        for (int i = 0; i < 9; ++i) photos << photos_;
    QString bad;
    if (row.file) {
        bad = inputs_ + u'/' + QString::fromUtf8(row.file);
        writeFile(bad, row.bytes());
    }
    const QString option = QString::fromLatin1(row.option);
    // The bad template replaces the good one; a bad photo joins the good ones.
    if (option == "--template") arguments[5] = bad;
    if (option == "--photos") photos << bad;
    arguments << "--photos" << photos << "--music" << song_;
    // A bad song is appended after the good one, so it arrives as a second music file.
    if (option == "--music") arguments << bad;
    if (option == "--lyrics") arguments << "--lyrics" << bad;
    if (option == "--outro") arguments << "--outro" << bad;
    // Taken after the bad file is written, so the bad file too must stay unchanged.
    const QMap<QString, QByteArray> inputsBefore = badinput::folderDigest(inputs_);

    const Result result = run(arguments, row.interrupt);
    const QString err = QString::fromLocal8Bit(result.err);
    // The last stderr line is stored in the test report as the row's reason.
    RecordProperty("reason", err.trimmed().section(u'\n', -1).toStdString());

    // A killed run reports no reason and no exit code, so only its files are checked.
    if (row.interrupt == Interrupt::Kill) {
        EXPECT_TRUE(interruptedPartExisted_) << "the album is written under its part name while it is made";
        EXPECT_FALSE(QFileInfo::exists(output_)) << "a killed run left a file under the chosen name";
    } else {
        EXPECT_EQ(result.exitCode, row.exitCode) << err.toStdString();
        // The reason: the last line, from the program, in plain words.
        const QString last = err.trimmed().section(u'\n', -1);
        if (row.exitCode == 0) {
            // A successful run prints no prefixed reason line at all.
            EXPECT_FALSE(err.contains(QStringLiteral("Pelmaro2012: "))) << err.toStdString();
        } else {
            EXPECT_TRUE(last.startsWith(QStringLiteral("Pelmaro2012: "))) << err.toStdString();
            // The prefix must appear exactly once, and only on the last line.
            EXPECT_EQ(err.count(QStringLiteral("Pelmaro2012: ")), 1) << err.toStdString();
        }
        // In Chinese; a system's own words only in brackets.
        if (row.exitCode != 0) {
            // Non-empty when the reason holds English outside brackets.
            EXPECT_EQ(testing_support::EnglishLeftover(last), QString()) << err.toStdString();
        }
        for (const QString& word : row.words) {
            EXPECT_TRUE(last.contains(word)) << err.toStdString();
            // The output's name once, not once more after a reason that gave it.
            if (word == QStringLiteral("album.mpg")) {
                // The output name must appear once, not repeated after a reason that already named
                // it.
                EXPECT_EQ(last.count(word), 1) << "said twice: " << err.toStdString();
            }
        }
    }

    // The inputs are as they were.
    EXPECT_EQ(badinput::folderDigest(inputs_), inputsBefore);

    // The chosen name: an earlier file untouched, a playable album, or nothing.
    if (row.place == Place::ExistingFile) {
        EXPECT_EQ(testing_support::readFile(output_), QByteArray("an earlier album"));
    } else if (QFileInfo::exists(output_)) {
        QString errors;
        EXPECT_TRUE(badinput::playableToTheEnd(output_, &errors)) << errors.toStdString();
        // A file at the chosen name may only come from a success or from Ctrl-C, which keeps the
        // shorter album.
        EXPECT_TRUE(row.exitCode == 0 || row.interrupt == Interrupt::CtrlC) << "made although refused";
    } else {
        // Ctrl-C must leave the shorter album, and a success must leave a file.
        EXPECT_NE(row.interrupt, Interrupt::CtrlC) << "the shorter album is missing";
        EXPECT_NE(row.exitCode, 0) << "made nothing although it succeeded";
    }
    if (row.interrupt != Interrupt::Kill) {
        // Only a killed run may leave the part file behind.
        EXPECT_FALSE(QFileInfo::exists(output_ + QStringLiteral(".part")));
    }

    // A killed run leaves its part file locked by nobody: a new run on the
    // same name makes the album.
    if (row.interrupt == Interrupt::Kill) {
        // The same arguments run again, so the new run meets the part file the killed one left.
        const Result again = run(arguments);
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        QString errors;
        EXPECT_TRUE(badinput::playableToTheEnd(output_, &errors)) << errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output_ + QStringLiteral(".part")));
    }
}

// Test names come from the row names. Exit 130 is the expected code for the stopped row, and -1
// for the killed one.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadInputCommandLine,
    ::testing::Values(
        CommandRow{"CorruptJpeg", "--photos", "broken.jpg", corruptJpeg, 1, {"照片读不出来", "broken.jpg"}},
        CommandRow{"EmptyJpeg", "--photos", "empty.jpg", empty, 1, {"照片读不出来", "empty.jpg"}},
        CommandRow{"RenamedJpeg", "--photos", "song.jpg", wavBytes, 1, {"照片读不出来", "song.jpg"}},
        CommandRow{"TruncatedTemplate", "--template", "cut.avi", truncatedTemplate, 1, {"模板不能用", "标记"}},
        CommandRow{
            "TemplateNumbersInPlainDigits", "--template", "plain.avi", plainNumbers, 1, {"模板不能用", "不是数字"}},
        CommandRow{
            "TemplateMovieOutsideTheFile", "--template", "outside.avi", movieOutside, 1, {"模板不能用", "超出了文件"}},
        CommandRow{"CorruptMp3", "--music", "broken.mp3", corruptMp3, 1, {"歌曲不能用", "broken.mp3"}},
        CommandRow{"EmptyMp3", "--music", "empty.mp3", empty, 1, {"歌曲不能用", "empty.mp3"}},
        CommandRow{"RenamedMp3", "--music", "photo.mp3", goodJpeg, 1, {"歌曲不能用", "photo.mp3"}},
        CommandRow{"CorruptWav", "--music", "broken.wav", corruptWav, 1, {"歌曲不能用", "broken.wav"}},
        CommandRow{"EmptyWav", "--music", "empty.wav", empty, 1, {"歌曲不能用", "empty.wav"}},
        CommandRow{"RenamedWav", "--music", "photo.wav", goodJpeg, 1, {"歌曲不能用", "photo.wav"}},
        CommandRow{"LyricWithOddBrackets", "--lyrics", "odd.lrc", oddBrackets, 0, {}},
        CommandRow{"LyricWithInvalidBytes", "--lyrics", "bytes.lrc", invalidBytes, 0, {}},
        CommandRow{
            "OutroShorterThanItsTrailer", "--outro", "short.mpg", shortOutro, 1, {"片尾模板不能用", "short.mpg"}},
        CommandRow{"OutputFileExists", "", nullptr, nullptr, 1, {"文件已存在", "album.mpg"}, Place::ExistingFile},
        CommandRow{"OutputFolderNotWritable", "", nullptr, nullptr, 1, {"album.mpg", "只读"}, Place::ReadOnlyFolder},
        CommandRow{"DiskFillsDuringProduction", "", nullptr, nullptr, 1, {"album.mpg"}, Place::FullDisk},
        CommandRow{
            "StopInTheMiddle", "", nullptr, nullptr, 130, {"制作已停止", "album.mpg"}, Place::Plain, Interrupt::CtrlC},
        CommandRow{"KilledInTheMiddle", "", nullptr, nullptr, -1, {}, Place::Plain, Interrupt::Kill}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
