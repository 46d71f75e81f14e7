// The launch checks and output file rules, and the conversion run's calls to
// the library, recorded by the double.

#include "production/conversionrun.h"
#include "production/launch.h"
#include "productionfixture.h"
#include "recordinglibrary.h"
#include "shell/workfiles.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace album;
using namespace album::production;
using productiontest::AlbumFolder;
using productiontest::RecordingLibrary;

namespace {

// One row of the extension table: the path the user chose, a format name to look up with
// FormatCommandFor, and the path OutputPathWithExtension should return for it.
struct ExtensionCase {
    const char* name;
    const char* chosen;
    const char* format;
    const char* expected;
};

// gtest calls this PrintTo overload to label a failing row by its name instead of dumping the
// struct's bytes.
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class ExtensionRule : public ::testing::TestWithParam<ExtensionCase> {};

// The extension comes from the looked-up FormatCommand, so one check covers both the
// format-to-extension mapping and the rule that a name which already has an extension keeps it.
TEST_P(ExtensionRule, AddsTheFormatsExtensionOnlyToANameWithoutOne) {
    const ExtensionCase& c = GetParam();
    const FormatCommand* command = FormatCommandFor(QString::fromLatin1(c.format));
    ASSERT_NE(command, nullptr);
    // The paths go through fromUtf8 rather than fromLatin1 because the MP4 row holds non-Latin
    // characters.
    EXPECT_EQ(OutputPathWithExtension(QString::fromUtf8(c.chosen), command->extension), QString::fromUtf8(c.expected));
}

// Worked rows: "/home/u/album" with VCD becomes "/home/u/album.mpg"; "album.avi" with VCD is left
// alone; the dot in "my.videos" belongs to the folder, so DVD still adds ".mpg"; a trailing dot
// counts as an extension, so nothing is added. The lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Names, ExtensionRule,
    ::testing::Values(ExtensionCase{"VcdGetsMpg", "/home/u/album", "VCD", "/home/u/album.mpg"},
                      ExtensionCase{"AviGetsAvi", "/home/u/album", "AVI", "/home/u/album.avi"},
                      ExtensionCase{"SvcdGetsMpg", "/home/u/album", "SVCD", "/home/u/album.mpg"},
                      ExtensionCase{"DvdGetsMpg", "/home/u/album", "DVD", "/home/u/album.mpg"},
                      ExtensionCase{"Mp4GetsMp4", "/home/u/相册", "MP4", "/home/u/相册.mp4"},
                      ExtensionCase{"OtherExtensionKept", "/home/u/album.avi", "VCD", "/home/u/album.avi"},
                      ExtensionCase{"DotInFolderOnly", "/home/u/my.videos/album", "DVD", "/home/u/my.videos/album.mpg"},
                      ExtensionCase{"TrailingDotKept", "/home/u/album.", "VCD", "/home/u/album."}),
    [](const auto& info) { return std::string(info.param.name); });

// The album has a photo but a foreign template, yet the answer is the template message, so the
// template is checked before the photos.
TEST(Launch, ChecksTemplateThenPhotos) {
    AlbumFolder album;
    // A signature that does not match counts the same as no template at all.
    album.state.templateSignature = QStringLiteral("not ours");
    album.addPhotos(1);
    EXPECT_EQ(CheckAlbumReady(album.state), NoTemplateMessage());
    // Pins NoTemplateMessage's text and caption so the first check above compares against known
    // words.
    EXPECT_EQ(NoTemplateMessage(), (UserMessage{QStringLiteral("没有导入模板."), QStringLiteral("导入模板")}));

    AlbumFolder empty;
    // A fresh folder with no photos gets the photo message; once one photo is added the check
    // returns nullopt, meaning the album is ready.
    EXPECT_EQ(CheckAlbumReady(empty.state), (UserMessage{QStringLiteral("没有导入照片."), QStringLiteral("导入照片")}));
    empty.addPhotos(1);
    EXPECT_EQ(CheckAlbumReady(empty.state), std::nullopt);
}

// One row for ProgressMaximum: te and to are passed through unchanged as its second and third
// arguments, and to above zero also sets an outro movie on the state.
struct MaximumCase {
    const char* name;
    QString syncMode;
    int te;
    int to;  // 0: no outro
    int effectFrames;
    double musicSeconds;
    long long expected;
};

void PrintTo(const MaximumCase& c, std::ostream* os) { *os << c.name; }

class ProgressMaximumTable : public ::testing::TestWithParam<MaximumCase> {};

// Only the three state fields set here and the two numbers vary; the rest of AlbumState stays at
// its defaults.
TEST_P(ProgressMaximumTable, CountsTheFramesTheProductionCaptures) {
    const MaximumCase& c = GetParam();
    AlbumState state;
    state.syncMode = c.syncMode;
    state.effectFrames = c.effectFrames;
    state.musicSeconds = c.musicSeconds;
    if (c.to > 0) state.outroMovie = QStringLiteral("outro.mpg");
    EXPECT_EQ(ProgressMaximum(state, c.te, c.to), c.expected);
}

// In template mode 100 gives 99, in photo mode the effect frames are taken as they are (250), and
// an outro of 50 adds 49 in both. The music rows show truncation, not rounding: 61.5 seconds gives
// 1537 and 0.039 seconds gives 0.
INSTANTIATE_TEST_SUITE_P(Modes, ProgressMaximumTable,
                         ::testing::Values(MaximumCase{"TemplateLength", SyncTemplateLength, 100, 0, 0, 0, 99},
                                           MaximumCase{"TemplateLengthWithOutro", SyncTemplateLength, 100, 50, 0, 0,
                                                       148},
                                           MaximumCase{"PhotoLength", SyncPhotoLength, 100, 0, 250, 0, 250},
                                           MaximumCase{"PhotoLengthWithOutro", SyncPhotoLength, 100, 50, 250, 0, 299},
                                           MaximumCase{"MusicTruncated", SyncMusicLength, 100, 0, 0, 61.5, 1537},
                                           MaximumCase{"MusicJustBelowAFrame", SyncMusicLength, 100, 0, 0, 0.039, 0},
                                           MaximumCase{"MusicWithOutro", SyncMusicLength, 100, 50, 0, 10.0, 299}),
                         [](const auto& info) { return std::string(info.param.name); });

// PrepareLaunch is expected to set the format, deal pictures, work out the output path and
// progress maximum, and reserve the output, all in one call.
TEST(Launch, DealsTheFirstBatchFromPhotoOneAndReservesTheOutput) {
    AlbumFolder album;
    album.setEffectsMovie(100, 5);
    album.addPhotos(3);
    // A cursor left at 7 checks that the first batch always restarts from photo one instead of
    // continuing an earlier deal.
    album.state.photoCursor = 7;  // whatever an earlier deal left
    const QString chosen = album.dir.filePath(QStringLiteral("album"));

    // With 100 and 0 as the last two arguments the plan's maximum is 99, the same as the
    // TemplateLength table row.
    LaunchOutcome launch = PrepareLaunch(album.state, *FormatCommandFor(QStringLiteral("VCD")), chosen, 100, 0);
    // refusal is optional; when it is set the test stops and prints its text.
    ASSERT_FALSE(launch.refusal) << launch.refusal->text.toStdString();
    EXPECT_EQ(album.state.outputFormat, QStringLiteral("VCD"));
    const int expectedPhotos[] = {1, 2, 3, 1, 2};
    // Three photos fill five picture slots by wrapping round, so slot k holds photo
    // expectedPhotos[k - 1]: 1, 2, 3, 1, 2.
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(album.pictureBytes(k), album.photoBytes(expectedPhotos[k - 1])) << k;
    EXPECT_EQ(launch.plan.outputPath, chosen + QStringLiteral(".mpg"));
    EXPECT_EQ(launch.plan.progressMaximum, 99);
    ASSERT_TRUE(launch.plan.reservation);
    // Reserving creates the ".part" file at once, while the final name stays absent until a
    // commit.
    EXPECT_TRUE(QFile::exists(chosen + QStringLiteral(".mpg.part")));
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral(".mpg")));
}

// "album" alone is free, but once ".avi" is added the name clashes with the file written below,
// and that clash is what must refuse the launch.
TEST(Launch, RefusesANameThatExistsOnceItsExtensionIsAdded) {
    AlbumFolder album;
    album.setEffectsMovie(100, 2);
    album.addPhotos(2);
    const QString chosen = album.dir.filePath(QStringLiteral("album"));
    testing_support::writeFile(chosen + QStringLiteral(".avi"), "an earlier album");

    LaunchOutcome launch = PrepareLaunch(album.state, *FormatCommandFor(QStringLiteral("AVI")), chosen, 100, 0);
    ASSERT_TRUE(launch.refusal);
    EXPECT_EQ(*launch.refusal,
              (UserMessage{QStringLiteral("文件已存在! 不能完成操作."), QStringLiteral("文件已存在")}));
    // The earlier file keeps its bytes and no ".part" file appears, so the refusal comes before
    // any reservation is made.
    EXPECT_EQ(testing_support::readFile(chosen + QStringLiteral(".avi")), QByteArray("an earlier album"));
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral(".avi.part")));
    // The format is set and the first batch dealt, nothing else.
    EXPECT_EQ(album.state.outputFormat, QStringLiteral("AVI"));
    EXPECT_EQ(album.pictureBytes(1), album.photoBytes(1));
}

// While a reservation is held its name counts as taken, and a second Reserve of the same path
// fails with FileExistsMessage's text.
TEST(OutputReservation, ANameIsTakenWhileALiveRunWritesItsUnfinishedFile) {
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("album.mpg"));
    auto first = OutputReservation::Reserve(output);
    ASSERT_TRUE(first) << first.error().toStdString();
    EXPECT_TRUE(OutputNameTaken(output));
    auto second = OutputReservation::Reserve(output);
    EXPECT_FALSE(second);
    EXPECT_EQ(second.error(), FileExistsMessage().text);

    // Released without commit: the unfinished file goes, the name is free.
    first->reset();
    // Dropping a reservation that was never committed deletes its ".part" file and frees the name
    // again.
    EXPECT_FALSE(QFile::exists(UnfinishedOutputPath(output)));
    EXPECT_FALSE(OutputNameTaken(output));
}

// A ".part" file with no live reservation behind it does not make the name taken; Reserve takes it
// over and truncates it to zero bytes.
TEST(OutputReservation, AnUnfinishedFileLeftByACrashIsReplaced) {
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("album.mp4"));
    testing_support::writeFile(UnfinishedOutputPath(output), "half an album from a crashed run");
    EXPECT_FALSE(OutputNameTaken(output));
    auto reservation = OutputReservation::Reserve(output);
    ASSERT_TRUE(reservation) << reservation.error().toStdString();
    EXPECT_EQ(QFileInfo(UnfinishedOutputPath(output)).size(), 0);
}

// Commit renames the ".part" file to the final name but fails if the final name already exists,
// and then leaves both files as they are.
TEST(OutputReservation, CommitRenamesButNeverReplaces) {
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("album.avi"));
    {
        auto reservation = OutputReservation::Reserve(output);
        ASSERT_TRUE(reservation);
        testing_support::writeFile(UnfinishedOutputPath(output), "finished album");
        ASSERT_TRUE((*reservation)->Commit());
    }
    // A committed reservation, once destroyed, leaves the finished file in place under its final
    // name.
    EXPECT_EQ(testing_support::readFile(output), QByteArray("finished album"));
    EXPECT_FALSE(QFile::exists(UnfinishedOutputPath(output)));

    const QString other = dir.filePath(QStringLiteral("other.avi"));
    auto reservation = OutputReservation::Reserve(other);
    ASSERT_TRUE(reservation);
    testing_support::writeFile(UnfinishedOutputPath(other), "second album");
    // The final name is written behind the live reservation's back, so Commit meets an existing
    // file.
    testing_support::writeFile(other, "appeared meanwhile");
    const pm::Status committed = (*reservation)->Commit();
    EXPECT_FALSE(committed);
    // The error names the ".part" path, so the user can find the finished data that was not moved.
    EXPECT_TRUE(committed.error().contains(UnfinishedOutputPath(other)));
    reservation->reset();
    EXPECT_EQ(testing_support::readFile(other), QByteArray("appeared meanwhile"));
    // Even after the reset, the ".part" file from a failed commit keeps its data, unlike the
    // uncommitted release in the first reservation test.
    EXPECT_EQ(testing_support::readFile(UnfinishedOutputPath(other)), QByteArray("second album"));
}

// A parent folder that does not exist makes Reserve fail, and the error text includes the full
// output path.
TEST(OutputReservation, AFolderThatCannotBeWrittenIsNamed) {
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("missing/album.avi"));
    auto reservation = OutputReservation::Reserve(output);
    ASSERT_FALSE(reservation);
    EXPECT_TRUE(reservation.error().contains(output));
}

// ---- the conversion run --------------------------------------------------------

TEST(ConversionLog, KeepsTheLast32000Lines) {
    // Appending kMaxLines + 1 lines (32001) drops the oldest, so "2" is first and "32001" is last.
    ConversionLog log;
    for (int i = 1; i <= ConversionLog::kMaxLines + 1; ++i) log.AppendLogLine(QString::number(i));
    ASSERT_EQ(log.lines().size(), 32000);
    EXPECT_EQ(log.lines().first(), QStringLiteral("2"));
    EXPECT_EQ(log.lines().last(), QStringLiteral("32001"));
    // ClearLog empties the list completely.
    log.ClearLog();
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(ConversionRun, CallsTheLibraryInOrderAndFreesEverything) {
    RecordingLibrary library;
    // Empty hooks: the run needs none of them to convert.
    ConversionRun run(library, {});
    ConversionInputs inputs;
    // The same picture listed twice gives two video entries and so two frames.
    inputs.videoInputs = {QStringLiteral("/w/zhzp/lswj.bmp"), QStringLiteral("/w/zhzp/lswj.bmp")};
    inputs.audioInputs = {QStringLiteral("/m/song.mp3")};
    // Video and audio are both written to the one ".part" path of the reservation.
    inputs.videoOut = inputs.audioOut = QStringLiteral("/out/album.mpg.part");
    inputs.outputFormat = QStringLiteral("VCD");
    inputs.tvStandard = QStringLiteral("NTSC");
    run.RunConversion(inputs);

    // The order pinned here: create the converter, attach every callback, build both lists, add
    // the inputs with their kinds, read the counts, set the preset and file names, convert, read
    // the error, and free the lists before the converter.
    const QStringList expected = {
        "Create()",
        "AssignVideoSource(101, fn)",
        "AssignVideoFunc(101, fn)",
        "AssignAudioSource(101, fn)",
        "AssignAudioFunc(101, fn)",
        "AssignProgress(101, fn)",
        "AssignError(101, fn)",
        "ListCreate()",
        "ListCreate()",
        "ListAdd(video, /w/zhzp/lswj.bmp, 8)",
        "ListAdd(video, /w/zhzp/lswj.bmp, 8)",
        "ListAdd(audio, /m/song.mp3, 16)",
        "ListGetFrameCount()",
        "ListGetSampleCount()",
        "SetFormatPreset(0, 1)",
        "VideoSetKeepDuration(-1)",
        "VideoSetFileName(/out/album.mpg.part)",
        "AudioSetFileName(/out/album.mpg.part)",
        "Convert()",
        "GetError()",
        "ListFree(video)",
        "ListFree(audio)",
        "Free(101)",
    };
    EXPECT_EQ(library.calls, expected);
    // One frame is made for each video entry.
    EXPECT_EQ(library.framesMade(), 2);
    const QStringList& log = run.log().lines();
    ASSERT_GE(log.size(), 6);
    // The totals are logged before "Starting conversion..."; the line at index 5 is not pinned
    // here.
    EXPECT_EQ(log[0], QStringLiteral("Total frames:  2"));
    EXPECT_EQ(log[1], QStringLiteral("Total samples: 44100"));
    EXPECT_EQ(log[2], QStringLiteral("Starting conversion..."));
    EXPECT_EQ(log[3], QStringLiteral("Preparing conversion..."));
    EXPECT_EQ(log[4], QStringLiteral("Frame: 0, Sample: 0, Time Left: 00:01:01"));
    EXPECT_EQ(log[6], QStringLiteral("Processing time: 00:00:03"));
    EXPECT_EQ(log.last(), QStringLiteral("Conversion ended."));
    // After the run ends the converter has been freed and the run no longer holds one.
    EXPECT_FALSE(run.hasConverter());

    // Closing after the end makes no call on the freed converter.
    const qsizetype callsBefore = library.calls.size();
    // An abort after the end must be a no-op, and the double counts any call made on a freed
    // converter.
    run.AbortConversion();
    EXPECT_EQ(library.calls.size(), callsBefore);
    EXPECT_EQ(library.callsOnFreedConverter, 0);
}

// aspect defaults to empty, so rows that do not care about the disc shape leave it out.
struct PresetCase {
    const char* name;
    const char* format;
    const char* tv;
    const char* expectedCall;  // nullptr: no preset call
    const char* aspect = "";   // of a DVD
};

void PrintTo(const PresetCase& c, std::ostream* os) { *os << c.name; }

class PresetTable : public ::testing::TestWithParam<PresetCase> {};

// Only SetFormatPreset calls are compared; every other recorded call is ignored.
TEST_P(PresetTable, PicksThePresetFromFormatAndTvStandard) {
    const PresetCase& c = GetParam();
    RecordingLibrary library;
    ConversionRun run(library, {});
    ConversionInputs inputs;
    inputs.videoInputs = {QStringLiteral("/w/a.bmp")};
    inputs.outputFormat = QString::fromLatin1(c.format);
    inputs.tvStandard = QString::fromLatin1(c.tv);
    inputs.discAspect = QString::fromLatin1(c.aspect);
    run.RunConversion(inputs);
    const QStringList presets = library.callsNamed(QStringLiteral("SetFormatPreset"));
    // A null expectedCall means the format and TV pair must produce no preset call at all.
    if (c.expectedCall) EXPECT_EQ(presets, QStringList{QString::fromLatin1(c.expectedCall)});
    else EXPECT_TRUE(presets.isEmpty()) << presets.join(u' ').toStdString();
}

// In the rows, PAL gives a second argument of 0 and NTSC gives 1; a 16:9 DVD moves the first
// argument from 2 to 3, 4:3 keeps 2, and an unknown TV standard or format makes no call.
INSTANTIATE_TEST_SUITE_P(Formats, PresetTable,
                         ::testing::Values(PresetCase{"AviNone", "AVI", "PAL", nullptr},
                                           PresetCase{"VcdNtsc", "VCD", "NTSC", "SetFormatPreset(0, 1)"},
                                           PresetCase{"SvcdPal", "SVCD", "PAL", "SetFormatPreset(1, 0)"},
                                           PresetCase{"DvdNtsc", "DVD", "NTSC", "SetFormatPreset(2, 1)"},
                                           PresetCase{"Mp4Pal", "MP4", "PAL", "SetFormatPreset(6, 0)"},
                                           PresetCase{"DvdWidePal", "DVD", "PAL", "SetFormatPreset(3, 0)", "16:9"},
                                           PresetCase{"DvdWideNtsc", "DVD", "NTSC", "SetFormatPreset(3, 1)", "16:9"},
                                           PresetCase{"DvdFourThree", "DVD", "PAL", "SetFormatPreset(2, 0)", "4:3"},
                                           // The shape is a DVD's: MPEG-4 takes its shape from its frame.
                                           PresetCase{"Mp4WideShape", "MP4", "PAL", "SetFormatPreset(6, 0)", "16:9"},
                                           PresetCase{"UnknownTv", "DVD", "SECAM", nullptr},
                                           PresetCase{"UnknownFormat", "MOV", "PAL", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Empty inputs still create and free a converter but never call Convert or GetError.
TEST(ConversionRun, EmptyListsConvertNothing) {
    RecordingLibrary library;
    QList<bool> panelStates;
    ConversionRun::Hooks hooks;
    // The hook records each enable or disable of the panel controls, in order.
    hooks.setPanelControlsEnabled = [&](bool enabled) { panelStates.append(enabled); };
    ConversionRun run(library, hooks);
    run.RunConversion(ConversionInputs{});
    EXPECT_EQ(run.log().lines(), (QStringList{QStringLiteral("Total frames:  0"), QStringLiteral("Total samples: 0"),
                                              QStringLiteral("Nothing to convert.")}));
    EXPECT_EQ(library.count(QStringLiteral("Convert")), 0);
    EXPECT_EQ(library.count(QStringLiteral("GetError")), 0);
    EXPECT_EQ(library.count(QStringLiteral("Create")), 1);
    EXPECT_EQ(library.count(QStringLiteral("Free")), 1);
    EXPECT_FALSE(run.outcome().converted);
    // The controls are disabled for the run and enabled again afterwards, even when nothing was
    // converted.
    EXPECT_EQ(panelStates, (QList<bool>{false, true}));
}

TEST(ConversionRun, ErrorsAreAnsweredSkipAndLoggedAndAnUnknownStatusIsNamed) {
    RecordingLibrary library;
    ConversionRun run(library, {});
    // The double raises a decode error naming the bad file while Convert is running.
    library.raiseErrorDuringConvert(MCL_EDECODE, QStringLiteral("\"/m/bad.mp3\": not a sound"));
    library.beforeFrame = [](int32_t frame) {
        // A progress callback with a status the run does not recognise, sent before frame 0, has
        // to end up as the "Unrecognized status code" log line.
        if (frame == 0) ConversionRun::OnProgress(101, 7, 0, 0);
    };
    ConversionInputs inputs;
    inputs.videoInputs = {QStringLiteral("/w/a.bmp")};
    inputs.audioInputs = {QStringLiteral("/m/bad.mp3")};
    run.RunConversion(inputs);
    const QStringList& log = run.log().lines();
    EXPECT_TRUE(log.contains(QStringLiteral("Unrecognized status code")));
    // The decode error's message is collected as an input error instead of ending the run.
    EXPECT_EQ(run.outcome().inputErrors, (QStringList{QStringLiteral("\"/m/bad.mp3\": not a sound")}));
    // After the conversion the last error is logged before its end line.
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("\"/m/bad.mp3\": not a sound"));
    // An input error alone does not count as a failed run.
    EXPECT_FALSE(run.outcome().failed());
}

}  // namespace
