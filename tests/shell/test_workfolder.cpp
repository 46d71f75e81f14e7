/*
 * Tests how start-up finds, locks and cleans the work folder. SystemDirectory picks the system
 * folder from the environment, and LocateWorkFolder walks the numbered qorvix_N folders below it.
 * CleanWorkFolder deletes the working files that workfiles lists. PrepareWorkFolder joins these:
 * it locates the folder, takes its lock, cleans it and resets AlbumState to start values. The lock
 * is a file lock on kWorkFolderLockFile, so while it is held both an outside flock process and a
 * second start in the same program are refused.
 */
#include "messagecatcher.h"
#include "pm/workfolder.h"
#include "shell/albumstate.h"
#include "shell/startup.h"
#include "shell/workfiles.h"
#include "shell/workfolder.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace album;
using testing_support::ScopedEnv;
using testing_support::writeFile;

namespace {

// The work-folder rule is one function shared by the album maker, its setup
// program and the uninstaller; these cases cover all three.
struct LocateCase {
    const char* name;
    QStringList folders;  // folders to create below the system folder
    int expectedNumber;
    bool expectedUsable;
};

// The rule these rows trace: start at 1. A missing folder N stops the search at N as unusable, and
// a zpyjj folder inside N makes N usable. Otherwise the search moves on to N + 1. So {"qorvix_1"}
// gives 2, unusable, because qorvix_2 is missing.
TEST(LocateWorkFolder, Table) {
    const LocateCase cases[] = {
        {"nothing installed", {}, 1, false},
        {"first folder with zpyjj", {"qorvix_1/zpyjj"}, 1, true},
        {"no folder 1 stops there even when 2 is usable", {"qorvix_2/zpyjj"}, 1, false},
        {"folder 1 without zpyjj, folder 2 usable", {"qorvix_1", "qorvix_2/zpyjj"}, 2, true},
        {"only folder 1 without zpyjj: folder 2 does not exist", {"qorvix_1"}, 2, false},
        {"folders 1 and 2 without zpyjj, no folder 3", {"qorvix_1", "qorvix_2"}, 3, false},
        {"zpyjj as a file does not count", {"qorvix_1"}, 2, false},
    };
    for (const auto& c : cases) {
        QTemporaryDir system;
        for (const QString& folder : c.folders) ASSERT_TRUE(QDir().mkpath(system.filePath(folder)));
        // This row's folders only make qorvix_1, and a plain file named zpyjj is then put inside
        // it.
        if (QString(c.name).contains("as a file")) writeFile(system.filePath("qorvix_1/zpyjj"), "x");
        int pumps = 0;
        const pm::WorkFolderChoice choice = pm::LocateWorkFolder(system.path(), [&] { ++pumps; });
        EXPECT_EQ(choice.number, c.expectedNumber) << c.name;
        EXPECT_EQ(choice.usable, c.expectedUsable) << c.name;
        EXPECT_EQ(choice.folder, system.path() + "/qorvix_" + QString::number(c.expectedNumber)) << c.name;
        // The callback runs once before each candidate is examined, so the pump count equals the
        // number the search ends on.
        EXPECT_EQ(pumps, c.expectedNumber) << c.name << ": one pump before each candidate";
    }
}

TEST(SystemDirectory, FollowsTheEnvironment) {
    {
        // The trailing slash is dropped, and this variable wins over XDG_DATA_HOME.
        ScopedEnv a("ALBUMSTUDIO_SYSTEM_DIR", "/tmp/sys/");
        ScopedEnv b("XDG_DATA_HOME", "/data");
        EXPECT_EQ(*pm::SystemDirectory(), "/tmp/sys");
    }
    // From here on the override is empty, which counts as unset.
    ScopedEnv a("ALBUMSTUDIO_SYSTEM_DIR", "");
    {
        ScopedEnv b("XDG_DATA_HOME", "/tmp/data");
        EXPECT_EQ(*pm::SystemDirectory(), "/tmp/data");
    }
    {
        // A relative XDG_DATA_HOME is ignored in favour of HOME/.local/share.
        ScopedEnv b("XDG_DATA_HOME", "relative/not/used");
        ScopedEnv c("HOME", "/home/someone");
        EXPECT_EQ(*pm::SystemDirectory(), "/home/someone/.local/share");
    }
    ScopedEnv b("XDG_DATA_HOME", "");
    {
        ScopedEnv c("HOME", "/home/someone");
        EXPECT_EQ(*pm::SystemDirectory(), "/home/someone/.local/share");
    }
    // With no usable variable left, the result is an error that names HOME.
    ScopedEnv c("HOME", "");
    auto none = pm::SystemDirectory();
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.error().contains("HOME"));
}

TEST(CleanWorkFolder, DeletesExactlyTheWorkingFiles) {
    QTemporaryDir temp;
    const QString work = temp.path() + "/";
    // Every zpyjj photo goes whatever its name or extension case, as do the numbered tupian
    // pictures in zhzp.
    const QStringList deleted =
        workfiles::startupDeletions() +
        QStringList{"zpyjj/zpyjj1.jpg", "zpyjj/zpyjj12.jpg", "zpyjj/old.JPG", "zhzp/tupian1.jpg", "zhzp/tupian15.jpg"};
    // Near misses must survive: ini files, a .bak copy, other folders' pictures and non-photo
    // files.
    const QStringList kept = workfiles::shippedMovies() +
                             QStringList{"zhzp/lin_shi.ini",     "pwwjj/lin_shi.ini", "azlj.ini",     "zpyjj/note.txt",
                                         "zhzp/tupian1.jpg.bak", "llzp/other.jpg",    "xtsz/logo.jpg"};
    for (const QString& name : deleted + kept) writeFile(work + name, "data");
    CleanWorkFolder(work);
    for (const QString& name : deleted) EXPECT_FALSE(QFileInfo::exists(work + name)) << name.toStdString();
    for (const QString& name : kept) EXPECT_TRUE(QFileInfo::exists(work + name)) << name.toStdString();
}

TEST(CleanWorkFolder, EmptyOrMissingFoldersAreFine) {
    // Nothing to clean: nothing is made either.
    QTemporaryDir temp;
    // Cleaning must create nothing, neither sub-folders nor the missing folder itself.
    CleanWorkFolder(temp.path() + "/");  // no sub-folders at all
    CleanWorkFolder(temp.path() + "/missing/");
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(PrepareWorkFolder, CleansAndSetsStartValues) {
    QTemporaryDir system;
    const QString work = system.path() + "/qorvix_1/";
    writeFile(work + "zpyjj/zpyjj1.jpg", "old photo");
    writeFile(work + "zhzp/lin_shi.ini", "[x]");
    ScopedEnv env("ALBUMSTUDIO_SYSTEM_DIR", system.path());
    AlbumState state;
    // Non-start values, so the reset is visible afterwards.
    state.photoCursor = 7;
    state.syncMode = SyncMusicLength;
    state.photos.append(PhotoRow{"a", "/a.jpg"});
    const StartupOutcome outcome = PrepareWorkFolder(state, {});
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(state.workDir, work);
    EXPECT_EQ(state.systemDir, system.path());
    EXPECT_FALSE(QFileInfo::exists(work + "zpyjj/zpyjj1.jpg"));
    // Only working files go; lin_shi.ini is kept.
    EXPECT_TRUE(QFileInfo::exists(work + "zhzp/lin_shi.ini"));
    EXPECT_EQ(state.photoCursor, 0);
    EXPECT_EQ(state.syncMode, SyncTemplateLength);
    EXPECT_TRUE(state.photos.isEmpty());
    EXPECT_EQ(state.selectedSlot, 1);
    EXPECT_EQ(state.tvStandard, "PAL");
    EXPECT_EQ(state.framePoll, "-1");
    EXPECT_EQ(state.lyricKey, "LRC_text");
    EXPECT_EQ(state.lyricStyle.y, "250");
}

// Another album maker holds the folder (here the system's flock tool holds
// the same lock): start-up touches nothing and says so. Once the holder is
// gone, even killed, the folder is free again.
TEST(PrepareWorkFolder, AFolderHeldByAnotherAlbumMakerIsLeftAlone) {
    QTemporaryDir system;
    const QString work = system.path() + "/qorvix_1/";
    writeFile(work + "zpyjj/zpyjj1.jpg", "the other album's photo");
    ScopedEnv env("ALBUMSTUDIO_SYSTEM_DIR", system.path());
    QProcess holder;
    // flock takes the lock on the lock file without waiting and keeps it while sleep runs.
    holder.start("flock", {"--nonblock", "--no-fork", work + pm::kWorkFolderLockFile, "sleep", "60"});
    ASSERT_TRUE(holder.waitForStarted());
    // Up to 10000 ms for the outside process to take the lock.
    ASSERT_TRUE(testing_support::waitUntil([&] { return pm::isWorkFolderInUse(work); }, 10000));

    AlbumState state;
    StartupOutcome outcome = PrepareWorkFolder(state, {});
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.inUse);
    // A refused start holds nothing, so it has nothing to release.
    EXPECT_EQ(outcome.hold, nullptr);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("已经在运行"))) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains(system.path() + "/qorvix_1")) << outcome.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(work + "zpyjj/zpyjj1.jpg"));

    // The system frees a file lock when its holder dies, so even a killed holder frees the folder.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    outcome = PrepareWorkFolder(state, {});
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work + "zpyjj/zpyjj1.jpg"));
    // While this start holds the folder, a second start in the same program
    // is refused too; letting go frees it.
    AlbumState second;
    // The lock is held by outcome.hold, so another attempt from this same program conflicts with
    // it.
    EXPECT_TRUE(PrepareWorkFolder(second, {}).inUse);
    // Resetting hold releases the lock, and the next start succeeds.
    outcome.hold.reset();
    EXPECT_FALSE(pm::isWorkFolderInUse(work));
    EXPECT_TRUE(PrepareWorkFolder(second, {}).ok);
}

TEST(PrepareWorkFolder, NoUsableFolderSaysWhereItLooked) {
    QTemporaryDir system;
    ScopedEnv env("ALBUMSTUDIO_SYSTEM_DIR", system.path());
    AlbumState state;
    const StartupOutcome outcome = PrepareWorkFolder(state, {});
    EXPECT_FALSE(outcome.ok);
    // With no usable folder the message names qorvix_1, where the search stopped.
    EXPECT_TRUE(outcome.message.contains(system.path() + "/qorvix_1/")) << outcome.message.toStdString();
}

}  // namespace
