/*
 * Unit tests for the uninstaller's removal helpers, each run against real files in a temporary
 * folder. They check reading the recorded install folder from azlj.ini, working out the four
 * shortcut paths from the home folder and the XDG variables, deleting shortcuts and trees without
 * following symbolic links, and the verdicts that decide whether a recorded folder may be deleted.
 * The last tests cover the shell script that deletes the uninstaller's own program and then
 * itself. One of them runs that script through the shell with a hostile path and checks that only
 * those two files go.
 */
#include "messagecatcher.h"
#include "pm/gbk.h"
#include "pm/inifile.h"
#include "removal.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace remover;
using testing_support::readFile;
using testing_support::ScopedEnv;
using testing_support::waitUntil;
using testing_support::writeExecutable;
using testing_support::writeFile;

namespace {

// ReadInstallDir gives an empty string both when azlj.ini is missing and when its azlj section
// lacks the key lj. The third case uses a path with non-ASCII characters and a blank, so the value
// must come back unchanged through the ini file's encoding.
TEST(ReadInstallDir, GbkIniOrEmpty) {
    QTemporaryDir work;
    EXPECT_EQ(ReadInstallDir(work.path()), QString()) << "no azlj.ini";
    writeFile(work.filePath("azlj.ini"), pm::writeIniSection("azlj", {{"other", "x"}}));
    EXPECT_EQ(ReadInstallDir(work.path()), QString()) << "no key lj";
    const QString folder = QStringLiteral("/opt/相册 Pelmaro");
    writeFile(work.filePath("azlj.ini"), pm::writeIniSection("azlj", {{"lj", folder}}));
    EXPECT_EQ(ReadInstallDir(work.path()), folder);
}

// Emptying both XDG variables makes ShortcutPaths fall back to home/.local/share and home/.config.
// The desktop entry takes the given name Pelmaro, while the other three carry Pelmaro2012, which
// the call is not given.
TEST(ShortcutPaths, NamesAndFreedesktopLocations) {
    ScopedEnv a("XDG_DATA_HOME", "");
    ScopedEnv b("XDG_CONFIG_HOME", "");
    const QList<Shortcut> defaults = ShortcutPaths("Pelmaro", "/home/u");
    // The order is fixed: desktop entry, menu entry, menu folder, autostart entry. Only index 2 is
    // a folder.
    ASSERT_EQ(defaults.size(), 4);
    EXPECT_EQ(defaults[0].path, "/home/u/Desktop/Pelmaro.desktop");
    EXPECT_EQ(defaults[1].path, "/home/u/.local/share/applications/Pelmaro2012.desktop");
    EXPECT_EQ(defaults[2].path, "/home/u/.local/share/applications/Pelmaro2012");
    EXPECT_EQ(defaults[3].path, "/home/u/.config/autostart/Pelmaro2012.desktop");
    EXPECT_EQ(defaults[0].kind, ShortcutKind::File);
    EXPECT_EQ(defaults[1].kind, ShortcutKind::File);
    EXPECT_EQ(defaults[2].kind, ShortcutKind::Folder);
    EXPECT_EQ(defaults[3].kind, ShortcutKind::File);

    // Set variables replace the fallback bases: /data stands in for .local/share and /conf for
    // .config. Index 0 still comes from the home folder and is not checked again.
    ScopedEnv c("XDG_DATA_HOME", "/data");
    ScopedEnv d("XDG_CONFIG_HOME", "/conf");
    const QList<Shortcut> custom = ShortcutPaths("Pelmaro", "/home/u");
    EXPECT_EQ(custom[1].path, "/data/applications/Pelmaro2012.desktop");
    EXPECT_EQ(custom[2].path, "/data/applications/Pelmaro2012");
    EXPECT_EQ(custom[3].path, "/conf/autostart/Pelmaro2012.desktop");
}

// The entries are a plain file, a link to a file that must survive, a folder holding a link, and a
// folder sitting where a shortcut file is expected.
TEST(RemoveShortcut, FileLinkAndFolderWithoutFollowingLinks) {
    QTemporaryDir tmp;
    writeFile(tmp.filePath("target.txt"), "keep");
    writeFile(tmp.filePath("a.desktop"), "x");
    ASSERT_TRUE(QFile::link(tmp.filePath("target.txt"), tmp.filePath("b.desktop")));
    writeFile(tmp.filePath("menu/item.desktop"), "x");
    ASSERT_TRUE(QFile::link(tmp.filePath("target.txt"), tmp.filePath("menu/link")));
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("notmine.desktop/inside")));

    EXPECT_TRUE(RemoveShortcut({tmp.filePath("a.desktop"), ShortcutKind::File}));
    EXPECT_TRUE(RemoveShortcut({tmp.filePath("b.desktop"), ShortcutKind::File}));
    EXPECT_TRUE(RemoveShortcut({tmp.filePath("menu"), ShortcutKind::Folder}));
    // A shortcut that is already absent counts as removed, not as a failure.
    EXPECT_TRUE(RemoveShortcut({tmp.filePath("missing.desktop"), ShortcutKind::File}));
    // Kind File refuses a folder, so a folder named like a shortcut keeps itself and its contents.
    EXPECT_FALSE(RemoveShortcut({tmp.filePath("notmine.desktop"), ShortcutKind::File}))
        << "a folder where a shortcut file belongs stays";

    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("a.desktop")));
    // isSymLink is checked rather than exists, because exists follows the link and would see
    // target.txt.
    EXPECT_FALSE(QFileInfo(tmp.filePath("b.desktop")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("menu")));
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("notmine.desktop/inside")));
    // Both links named target.txt, so its unchanged content proves that neither removal went
    // through a link.
    EXPECT_EQ(readFile(tmp.filePath("target.txt")), "keep");
}

// The tree holds a hidden file, an empty folder, links to a folder and to a file outside it, a
// dangling link and a FIFO.
TEST(DeleteTree, RemovesLinksAsLinksNeverTheirTargets) {
    QTemporaryDir tmp;
    writeFile(tmp.filePath("outside/precious.txt"), "keep");
    writeFile(tmp.filePath("tree/a.txt"), "x");
    writeFile(tmp.filePath("tree/sub/deeper/.hidden"), "x");
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("tree/empty")));
    ASSERT_TRUE(QFile::link(tmp.filePath("outside"), tmp.filePath("tree/sub/dirlink")));
    ASSERT_TRUE(QFile::link(tmp.filePath("outside/precious.txt"), tmp.filePath("tree/filelink")));
    ASSERT_TRUE(QFile::link(tmp.filePath("nowhere"), tmp.filePath("tree/dangling")));
    ASSERT_EQ(mkfifo(QFile::encodeName(tmp.filePath("tree/fifo")).constData(), 0600), 0);

    // A trailing slash must still remove the tree itself. Descending through dirlink would have
    // emptied outside.
    EXPECT_TRUE(DeleteTree(tmp.filePath("tree/")));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("tree")));
    EXPECT_EQ(readFile(tmp.filePath("outside/precious.txt")), "keep");

    // A link given as the tree itself is removed as a link.
    ASSERT_TRUE(QFile::link(tmp.filePath("outside"), tmp.filePath("toplink")));
    // Only the link goes. outside and its file stay, so DeleteTree did not walk into the folder
    // the link names.
    EXPECT_TRUE(DeleteTree(tmp.filePath("toplink")));
    EXPECT_FALSE(QFileInfo(tmp.filePath("toplink")).isSymLink());
    EXPECT_EQ(readFile(tmp.filePath("outside/precious.txt")), "keep");

    // A missing path and an empty path both return false.
    EXPECT_FALSE(DeleteTree(tmp.filePath("missing")));
    EXPECT_FALSE(DeleteTree(QString()));
}

// Lays out a home folder, a system folder with a work folder, and an
// installation, each holding the album maker's program so that only the
// folder rule can refuse them.
struct CheckFixture {
    QTemporaryDir tmp;
    // CheckInstallDir compares resolved paths, so the expected paths are resolved too.
    QString root = QFileInfo(tmp.path()).canonicalFilePath();
    QString home = root + "/home";
    // The system folder sits inside home, so the protected folders are nested.
    QString sys = root + "/home/.local/share";
    QString work = sys + "/qorvix_1";
    QString install = root + "/opt/Pelmaro";

    CheckFixture() {
        for (const QString& folder : {root, home, sys, work, install}) writeExecutable(folder + "/Pelmaro2012");
        QDir().mkpath(work + "/zpyjj");
        // Each extra entry under opt feeds one refusal: Empty lacks the program, Plain holds a
        // program without execute permission, file is not a folder, and link points at the
        // installation.
        QDir().mkpath(root + "/opt/Empty");
        writeFile(root + "/opt/file", "x");
        writeFile(root + "/opt/Plain/Pelmaro2012", "not executable");
        QFile::link(install, root + "/opt/link");
    }
    InstallDirVerdict verdict(const QString& dir) const {
        return CheckInstallDir(dir, "Pelmaro2012", {home, sys, work}).verdict;
    }
};

// A trailing slash is stripped, so install + "/" is still Deletable. A path spelled with .. is
// resolved first, so install/../../home reaches home and is refused.
TEST(CheckInstallDir, OnlyAnInstallationOfTheAlbumMakerIsDeletable) {
    CheckFixture f;
    using V = InstallDirVerdict;
    const struct {
        const char* name;
        QString dir;
        V verdict;
    } cases[] = {
        {"the installation", f.install, V::Deletable},
        {"the installation with a trailing slash", f.install + "/", V::Deletable},
        {"nothing recorded", "", V::NotRecorded},
        {"relative path", "opt/Pelmaro", V::NotAbsolute},
        {"root", "/", V::ProtectedFolder},
        {"home", f.home, V::ProtectedFolder},
        {"home spelled with ..", f.install + "/../../home", V::ProtectedFolder},
        {"system folder", f.sys, V::ProtectedFolder},
        {"work folder", f.work, V::ProtectedFolder},
        {"ancestor of the work folder", f.root, V::ProtectedFolder},
        {"link to the installation", f.root + "/opt/link", V::SymbolicLink},
        {"link with a trailing slash", f.root + "/opt/link/", V::SymbolicLink},
        {"folder without the program", f.root + "/opt/Empty", V::NoProgram},
        {"program not executable", f.root + "/opt/Plain", V::NoProgram},
        {"missing folder", f.root + "/opt/Gone", V::Missing},
        {"a file", f.root + "/opt/file", V::NotAFolder},
    };
    for (const auto& c : cases) {
        const InstallDirCheck check = CheckInstallDir(c.dir, "Pelmaro2012", {f.home, f.sys, f.work});
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
        if (c.verdict == V::Deletable) {
            // check.folder holds the path without the trailing slash the second case adds.
            EXPECT_EQ(check.folder, f.install) << c.name;
        } else {
            // Every refusal carries a message. When the input is not empty, the message must quote
            // that input, so the user sees which path was refused.
            EXPECT_FALSE(check.message.isEmpty()) << c.name;
            if (!c.dir.isEmpty()) {
                EXPECT_TRUE(check.message.contains(c.dir)) << c.name;
            }
        }
    }
}

TEST(CheckInstallDir, ProtectedFoldersAreComparedAfterResolvingLinks) {
    CheckFixture f;
    // The home folder named through a link still protects the real folder.
    ASSERT_TRUE(QFile::link(f.home, f.root + "/homelink"));
    // Empty system and work entries leave only the home rule. The protected folder is passed by
    // its link name, so the comparison must resolve it.
    EXPECT_EQ(CheckInstallDir(f.home, "Pelmaro2012", {f.root + "/homelink", {}, {}}).verdict,
              InstallDirVerdict::ProtectedFolder);
    // An installation reached through a linked parent folder is still deletable.
    ASSERT_TRUE(QFile::link(f.root + "/opt", f.root + "/optlink"));
    // Only the parent optlink is a link, not Pelmaro itself, so the SymbolicLink refusal does not
    // apply. folder reports the resolved installation path.
    const InstallDirCheck check = CheckInstallDir(f.root + "/optlink/Pelmaro", "Pelmaro2012", {f.home, f.sys, f.work});
    EXPECT_EQ(check.verdict, InstallDirVerdict::Deletable);
    EXPECT_EQ(check.folder, f.install);
}

TEST(SelfRemovalScript, FiveLinesWithTheProgramQuoted) {
    const QByteArray script = SelfRemovalScript("/opt/My Pelmaro/albumremover");
    // The script has five lines plus the empty piece after the final newline, which gives six
    // parts from split.
    const QList<QByteArray> lines = script.split('\n');
    ASSERT_EQ(lines.size(), 6) << script.constData();
    EXPECT_EQ(lines[0], "#!/bin/sh");
    EXPECT_TRUE(lines[1].startsWith("while ")) << lines[1].constData();
    EXPECT_TRUE(lines[1].contains("'/opt/My Pelmaro/albumremover'"));
    EXPECT_TRUE(lines[2].contains("rm -f -- '/opt/My Pelmaro/albumremover'"));
    EXPECT_TRUE(lines[2].contains("sleep"));
    EXPECT_EQ(lines[3], "done");
    // The script deletes itself by the relative name ./delme.sh, so it only finds itself when its
    // working folder is the folder it lives in.
    EXPECT_EQ(lines[4], "rm -f ./delme.sh");
    EXPECT_EQ(lines[5], "");
    // A single quote cannot appear inside single quotes. Each one therefore closes the quoted
    // part, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

// The shell runs the script for real: a program path full of shell syntax
// must name exactly that one file.
TEST(SelfRemovalScript, RemovesExactlyTheProgramAndItselfWhateverThePath) {
    QTemporaryDir tmp;
    // The folder name holds quotes, a variable, backticks, a backslash, a semicolon, an ampersand
    // and a newline. Any of these would split the word or run a command if quoting failed.
    const QString folder = tmp.path() + "/dir with 'quotes' \"and\" $HOME `touch pwned` \\ ; &\nnewline";
    // The program name adds command substitution, a glob star and another newline. touch leaves a
    // pwned file wherever any part of it is run.
    const QString program = folder + "/albumremover $(touch pwned2) 'x'\n*";
    writeFile(program, "binary");
    // Each decoy is a file that a wrongly quoted path would hit: a prefix of the program path, a
    // neighbour, and the path cut at its first blank.
    writeFile(folder + "/albumremover", "decoy: a prefix of the path");
    writeFile(folder + "/other", "decoy");
    writeFile(tmp.path() + "/dir", "decoy: the path cut at the first blank");
    // An earlier script that is a link must be replaced, not written through.
    writeFile(tmp.path() + "/linktarget", "keep");
    ASSERT_TRUE(QFile::link(tmp.path() + "/linktarget", folder + "/delme.sh"));

    const auto script = WriteSelfRemovalScript(program);
    ASSERT_TRUE(script.ok()) << script.error().toStdString();
    // The script is written beside the program, replacing the link rather than writing through it.
    EXPECT_EQ(*script, folder + "/delme.sh");
    EXPECT_FALSE(QFileInfo(*script).isSymLink());
    EXPECT_EQ(readFile(tmp.path() + "/linktarget"), "keep");
    struct stat info;
    ASSERT_EQ(stat(QFile::encodeName(*script).constData(), &info), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits. 0700
    // leaves the script to its owner alone.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    ASSERT_TRUE(StartSelfRemovalScript(*script));
    // The script runs on its own. Its disappearance within 10 seconds shows that its last line
    // ran.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(*script); }, 10000)) << "the script removes itself";
    EXPECT_FALSE(QFileInfo::exists(program));
    EXPECT_EQ(readFile(folder + "/albumremover"), "decoy: a prefix of the path");
    EXPECT_EQ(readFile(folder + "/other"), "decoy");
    EXPECT_EQ(readFile(tmp.path() + "/dir"), "decoy: the path cut at the first blank");
    // Hidden entries are listed too, so a leftover script or dotfile fails the comparison. Only
    // the two decoys may remain.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(left, QStringList({"albumremover", "other"}));
    // The test looks for pwned files in the temporary folder, the program's folder and the test's
    // working folder, the places a stray touch would write to.
    const QStringList pwned = QDir(tmp.path()).entryList({"pwned*"}) + QDir(folder).entryList({"pwned*"}) +
                              QDir::current().entryList({"pwned*"});
    EXPECT_TRUE(pwned.isEmpty()) << pwned.join(',').toStdString();
}

}  // namespace
