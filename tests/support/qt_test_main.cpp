// gtest main for every test program: a QApplication on the offscreen platform
// (unless the environment chose another), so that GUI tests use real windows.
// The user's state folder (where the album maker keeps its recovery file) is
// a temporary one, unless a test started this program as its child and gave
// it the folder to use (ALBUM_TEST_STATE_HOME). So is the user's settings
// folder (where the album maker remembers the folders of its choosers) and
// its cache folder (the template stills).

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir stateHome;
    const QByteArray given = qgetenv("ALBUM_TEST_STATE_HOME");
    qputenv("XDG_STATE_HOME", given.isEmpty() ? stateHome.path().toLocal8Bit() : given);
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
