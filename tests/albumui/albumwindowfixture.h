#pragma once
// The album maker's windows on a temporary work folder, with a file chooser
// the test answers and the message boxes answered and recorded.

#include "messagecatcher.h"
#include "photofixtures.h"
#include "preview/previewarea.h"
#include "shell/albumwindows.h"
#include "shell/filechooser.h"
#include "shell/mainwindow.h"
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace albumtest {

// Answers the file choosers from a queue: each answer is a list of paths, or
// nothing for "cancelled".
class ScriptedChooser : public album::FileChooserBackend {
public:
    QList<std::optional<QStringList>> answers;
    QList<album::FileRequest> requests;
    std::optional<QStringList> choose(QWidget*, const album::FileRequest& request) override {
        requests << request;
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};

class AlbumWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the start-up; false when the window did not start.
    bool startUp();

    // A template file of `frames` effects frames with the given groups, after
    // `video` (by default bytes that only stand for a video).
    QString writeTemplate(const QString& name, const QList<album::GroupRow>& groups, int frames = 100,
                          const QByteArray& video = QByteArray(4096, 'v'), const QByteArray& movie = QByteArray());
    // A two-second AVI video made with the ffmpeg command.
    QByteArray playableVideo();
    // A file with the template layout whose trailer is `trailer` as given.
    QString writeTemplateWithTrailer(const QString& name, const QByteArray& trailer);

    void importTemplate(const QString& path);
    void importPhotos(const QStringList& paths);
    // Photos p1.jpg ... pN.jpg in a source folder, each a different colour.
    QStringList makePhotos(int count, int first = 1);

    QString work(const QString& name) const { return workDir_ + name; }
    album::AlbumState& state() { return main_->state(); }
    template <class Window>
    Window* window() const {
        for (QWidget* w : windows_->windows())
            if (auto* found = qobject_cast<Window*>(w)) return found;
        return nullptr;
    }

    QTemporaryDir system_;
    QTemporaryDir sources_;
    QString workDir_;
    std::optional<testing_support::ScopedEnv> env_;
    std::optional<testing_support::ScopedEnv> stateEnv_;
    std::optional<testing_support::ScopedEnv> configEnv_;
    ScriptedChooser chooser_;
    testing_support::MessageCatcher catcher_;
    std::unique_ptr<AlbumWindows> windows_;
    TForm1* main_ = nullptr;
};

}  // namespace albumtest
