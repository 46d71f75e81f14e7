// The library's C interface: exported names, lists, handles and times.

#include "mclsession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <set>
#include <string>

using namespace mcltest;

// nm's just-symbols format gives one defined dynamic symbol per line. They are compared as a set
// with the thirty expected names, so an export added or dropped fails the test.
TEST(MclInterface, ExportsExactlyTheOperations) {
    const ToolResult r = runTool("nm", {"-D", "--defined-only", "--format=just-symbols", MCL_LIBRARY_FILE});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    std::set<std::string> exported;
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.trimmed().isEmpty()) exported.insert(line.trimmed().toStdString());
    const std::set<std::string> expected = {"MclAbort",
                                            "MclAssignAudioFunc",
                                            "MclAssignAudioSource",
                                            "MclAssignError",
                                            "MclAssignProgress",
                                            "MclAssignVideoFunc",
                                            "MclAssignVideoSource",
                                            "MclAudioSetFadeOut",
                                            "MclAudioSetFileName",
                                            "MclConvert",
                                            "MclCreate",
                                            "MclFree",
                                            "MclGetElapsedTime",
                                            "MclGetError",
                                            "MclGetErrorStr",
                                            "MclGetRemainingTime",
                                            "MclImgShowInRect",
                                            "MclListAdd",
                                            "MclListCreate",
                                            "MclListFree",
                                            "MclListGetFrameCount",
                                            "MclListGetName",
                                            "MclListGetSampleCount",
                                            "MclMakeTimeStr",
                                            "MclSetFormatPreset",
                                            "MclSourceFinished",
                                            "MclSourceSetFile",
                                            "MclVideoSetFileName",
                                            "MclVideoSetFrameSize",
                                            "MclVideoSetKeepDuration"};
    EXPECT_EQ(exported, expected);
}

// Both handles must be positive and different, and each call given the other kind of handle
// answers MCL_EINVAL. Preset 4 and TV standard 2 are refused as out of range, as is kind 4 for a
// list entry.
TEST(MclInterface, HandlesOfOneKindAreRefusedAsAnother) {
    const int32_t converter = MclCreate();
    const int32_t list = MclListCreate();
    ASSERT_GT(converter, 0);
    ASSERT_GT(list, 0);
    EXPECT_NE(converter, list);
    EXPECT_EQ(MclConvert(list), MCL_EINVAL);
    EXPECT_EQ(MclListAdd(converter, "x.bmp", MCL_KIND_VIDEO, 0, 0), MCL_EINVAL);
    EXPECT_EQ(MclSourceSetFile(converter, "x.bmp"), MCL_EINVAL);
    EXPECT_EQ(MclSetFormatPreset(converter, 4, MCL_TV_PAL), MCL_EINVAL);
    EXPECT_EQ(MclSetFormatPreset(converter, MCL_PRESET_DVD, 2), MCL_EINVAL);
    EXPECT_EQ(MclListAdd(list, "x.bmp", 4, 0, 0), MCL_EINVAL);
    // The error state reports the latest refusal, here the bad list entry, and comes with
    // non-empty text.
    EXPECT_EQ(MclGetError(), MCL_EINVAL);
    EXPECT_STRNE(MclGetErrorStr(), "");
    // A handle can be freed once; freeing it again is refused.
    EXPECT_EQ(MclListFree(list), MCL_OK);
    EXPECT_EQ(MclListFree(list), MCL_EINVAL);
    EXPECT_EQ(MclFree(converter), MCL_OK);
    EXPECT_EQ(MclFree(converter), MCL_EINVAL);
    // Nothing assigned: nothing to read from.
    const int32_t bare = MclCreate();
    MclVideoSetFileName(bare, "/tmp/never-written.avi");
    EXPECT_EQ(MclConvert(bare), MCL_ENOINPUT);
    MclFree(bare);
}

TEST(MclLists, CountFramesAndSamplesOfEveryKindOfFile) {
    QTemporaryDir dir;
    const QString bmp = dir.filePath("a.bmp"), jpg = dir.filePath("a.jpg"), png = dir.filePath("a.png");
    ASSERT_TRUE(numberedPicture(1).save(bmp, "BMP"));
    ASSERT_TRUE(numberedPicture(2).save(jpg, "JPEG"));
    ASSERT_TRUE(numberedPicture(3).save(png, "PNG"));
    makeMovie(dir.filePath("intro.mpg"), 2.0);
    makeTone(dir.filePath("tone.wav"), 1.5);
    makeTone(dir.filePath("tone.mp3"), 2.0);

    Session s;
    EXPECT_EQ(MclListGetFrameCount(s.videoList), 0);
    EXPECT_EQ(MclListGetSampleCount(s.audioList), 0);

    // MclListAdd returns the new entry's index: 0, then 1 for the same name again, because
    // duplicates are separate entries.
    EXPECT_EQ(MclListAdd(s.videoList, bmp.toUtf8(), MCL_KIND_VIDEO, 0, 0), 0);
    EXPECT_EQ(MclListAdd(s.videoList, bmp.toUtf8(), MCL_KIND_VIDEO, 0, 0), 1);
    s.addVideo(jpg);
    s.addVideo(png);
    s.addVideo(dir.filePath("intro.mpg"));
    // Two BMP entries, a JPEG and a PNG make 4 frames, and the two-second movie at 25 a second
    // adds 50.
    EXPECT_EQ(MclListGetFrameCount(s.videoList), 4 + 50);

    s.addAudio(dir.filePath("tone.wav"));
    s.addAudio(dir.filePath("tone.mp3"));
    // Samples add each file's length, the movie standing for its two seconds: 1.5 + 2.0 + 2.0 =
    // 5.5 seconds of samples.
    s.addAudio(dir.filePath("intro.mpg"));  // no sound: stands for its length of silence
    // MP3 adds its encoder delay and padding; allow 0.06 s.
    EXPECT_NEAR(MclListGetSampleCount(s.audioList), (1.5 + 2.0 + 2.0) * MCL_SAMPLE_RATE, 2600);

    // A missing file is refused by probing but keeps its place in the list.
    const QByteArray missing = dir.filePath("missing.bmp").toUtf8();
    // The refused entry takes index 5 but adds no frames, so the count stays at 54.
    EXPECT_EQ(MclListAdd(s.videoList, missing, MCL_KIND_VIDEO, 0, 0), MCL_EOPEN);
    EXPECT_EQ(MclListGetFrameCount(s.videoList), 54);
    char name[4096];
    // A successful read returns the name's length plus its terminator.
    EXPECT_EQ(MclListGetName(s.videoList, 5, name, sizeof name), missing.size() + 1);
    EXPECT_EQ(QByteArray(name), missing);
    // Index 6 is past the last entry and -1 is below zero; both give 0.
    EXPECT_EQ(MclListGetName(s.videoList, 6, name, sizeof name), 0);
    EXPECT_EQ(MclListGetName(s.videoList, -1, name, sizeof name), 0);
    // With a buffer too small, the size needed is still returned, and the buffer holds an empty
    // string, not a cut-off name.
    char small[4] = "xyz";
    EXPECT_EQ(MclListGetName(s.videoList, 0, small, sizeof small), bmp.toUtf8().size() + 1);
    EXPECT_STREQ(small, "");
}

// Seconds are truncated, not rounded (59.99 gives 59, 3661.5 gives 01:01:01), negatives read as
// zero, and hours widen past two digits (360000 s gives 100 hours). The return is the text's
// length without its terminator.
TEST(MclTimes, TimeTextIsHoursMinutesSeconds) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"},      {59.99, "00:00:59"}, {61, "00:01:01"},
                 {3661.5, "01:01:01"}, {-4, "00:00:00"},    {360000, "100:00:00"}};
    for (const Case& c : cases) {
        char buffer[MCL_TIME_STR_SIZE];
        EXPECT_EQ(MclMakeTimeStr(c.seconds, buffer, sizeof buffer), int32_t(strlen(c.text))) << c.seconds;
        EXPECT_STREQ(buffer, c.text) << c.seconds;
    }
    // "00:00:01" and its terminator need 9 bytes, one more than the buffer has, so the call is
    // refused.
    char tiny[8];
    EXPECT_EQ(MclMakeTimeStr(1, tiny, sizeof tiny), MCL_EINVAL);
    // A converter that never ran reads zero elapsed time.
    EXPECT_EQ(MclGetElapsedTime(MclCreate()), 0.0);
}
