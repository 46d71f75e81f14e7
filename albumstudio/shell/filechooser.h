#pragma once
// File choosers. A window holds an OpenDialog (or a save dialog) with the
// filter and file name of its command and runs it; what actually asks the user
// is a FileChooserBackend, the desktop's file dialog unless a test installs one
// of its own.

#include "shell/userfolders.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace album {

struct FileRequest {
    QString filter;    // "description|*.ext;*.ext2" pairs, as the commands give them
    QString fileName;  // preset file name (may be a full path)
    bool multiple = false;
    // A save chooser: any name may be typed; choosing an existing file is
    // not confirmed as a replacement (the caller refuses a taken name).
    bool save = false;
    // When set, the chooser shows what a file looks like (a null image: no
    // picture): as its icon and, large, beside the list for the current file.
    std::function<QImage(const QString& path, const QSize& size)> still;
};

class FileChooserBackend {
public:
    virtual ~FileChooserBackend() = default;
    // The chosen files in the order chosen, or nothing when the user cancels.
    virtual std::optional<QStringList> choose(QWidget* parent, const FileRequest& request) = 0;
};

// The backend in use; installing nullptr restores the desktop file dialog.
FileChooserBackend& fileChooserBackend();
void setFileChooserBackend(FileChooserBackend* backend);

// "选择照片(jpg)|*.jpg;" -> "选择照片(jpg) (*.jpg)": the filter text of a
// desktop file dialog. Pairs are separated by "|", patterns by ";".
QString DesktopFilter(const QString& filter);

class OpenDialog {
public:
    explicit OpenDialog(QString filter, bool multiple = false, bool save = false)
        : Filter(std::move(filter)), multiple_(multiple), save_(save) {}

    QString Filter;
    QString FileName;   // the first chosen file after Execute, or the preset
    QStringList Files;  // every chosen file after Execute

    // Asks the user; false when cancelled (FileName and Files then unchanged).
    // A chooser of a kind starts in that kind's folder (StartFolder) unless
    // FileName names a folder or a full path; a bare FileName is the name
    // offered there. The folder of the choice is remembered for the kind.
    bool Execute(QWidget* parent);

    void setKind(FileKind kind) { kind_ = kind; }
    // What each file looks like, shown in the chooser (FileRequest::still).
    void setStill(std::function<QImage(const QString&, const QSize&)> still) { still_ = std::move(still); }

private:
    bool multiple_;
    bool save_;
    std::optional<FileKind> kind_;
    std::function<QImage(const QString&, const QSize&)> still_;
};

}  // namespace album
