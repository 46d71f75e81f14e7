#pragma once
// File choosers. A window holds an OpenDialog (or a save dialog) with the
// filter and file name of its command and runs it; what actually asks the user
// is a FileChooserBackend, the desktop's file dialog unless a test installs one
// of its own.

#include <QString>
#include <QStringList>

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
    bool Execute(QWidget* parent);

private:
    bool multiple_;
    bool save_;
};

}  // namespace album
