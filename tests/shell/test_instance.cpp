// Where the program's instance marker lives when there is no runtime folder:
// a folder of the user's own under the temporary folder, never one that
// someone else made first under the same name.

#include "pm/instance.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::ScopedEnv;

namespace {

mode_t modeOf(const QString& path) {
    struct stat info = {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

TEST(InstanceMarker, LivesInAPrivateFolderNoOtherUserCanHoldOpen) {
    struct Case {
        const char* name;
        // Lays out what is found under the temporary folder's marker name
        // before the program looks; false when it cannot on this machine.
        bool (*prepare)(const QString& markerFolder, const QString& elsewhere);
        bool usesMarkerFolder;
    };
    const Case cases[] = {
        {"missing: made for this user only", [](const QString&, const QString&) { return true; }, true},
        {"this user's, left open to others: closed",
         [](const QString& folder, const QString&) {
             return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
         },
         true},
        {"a link to a folder elsewhere: not used",
         [](const QString& folder, const QString& elsewhere) {
             return QDir().mkpath(elsewhere) && QFile::link(elsewhere, folder);
         },
         false},
        {"a file under that name: not used",
         [](const QString& folder, const QString&) {
             QFile file(folder);
             return file.open(QIODevice::WriteOnly);
         },
         false},
        {"another user's folder: not used",
         [](const QString& folder, const QString&) {
             // Only the superuser can give a folder away.
             return ::geteuid() == 0 && QDir().mkpath(folder) &&
                    ::chown(QFile::encodeName(folder).constData(), 12345, 12345) == 0 &&
                    ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp, home;
        ASSERT_TRUE(tmp.isValid() && home.isValid());
        ScopedEnv runtime("XDG_RUNTIME_DIR", QString());
        ScopedEnv tmpdir("TMPDIR", tmp.path());
        ScopedEnv homeDir("HOME", home.path());
        const QString markerFolder = tmp.filePath(QStringLiteral("pelmaro-%1").arg(::getuid()));
        if (!c.prepare(markerFolder, tmp.filePath("elsewhere"))) {
            EXPECT_NE(::geteuid(), 0u) << "could not lay out the case";
            continue;
        }
        const QString path = pm::instanceMarkerPath(QStringLiteral("Probe"));
        const QString folder = QFileInfo(path).path();
        if (c.usesMarkerFolder) {
            EXPECT_EQ(folder, markerFolder);
        } else {
            EXPECT_TRUE(folder.startsWith(home.path() + u'/')) << folder.toStdString();
        }
        ASSERT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_FALSE(QFileInfo(folder).isSymLink());
        EXPECT_EQ(modeOf(folder), mode_t(0700)) << folder.toStdString();

        // The marker itself works there.
        {
            pm::InstanceMarker marker(QStringLiteral("Probe"));
            EXPECT_TRUE(marker.listening());
            EXPECT_TRUE(pm::isInstanceRunning(QStringLiteral("Probe")));
        }
        EXPECT_FALSE(pm::isInstanceRunning(QStringLiteral("Probe")));
    }
}

}  // namespace
