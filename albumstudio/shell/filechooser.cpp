/*
 * Asks the user for files through a replaceable backend, by default Qt's own file dialog with
 * optional still pictures of the files. OpenDialog::Execute puts a relative or empty file name
 * inside its kind's start folder, packs filter, name, flags and still function into a FileRequest,
 * and passes it to fileChooserBackend(). It stores the choice in Files and FileName and remembers
 * the folder for the kind. A backend installed with setFileChooserBackend takes the place of the
 * desktop chooser until nullptr is installed again. DesktopFilter turns the commands'
 * "description|patterns" text into the filter syntax the dialog takes.
 */
#include "shell/filechooser.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPixmap>

namespace album {
namespace {

// Size asked of the still function for each list icon, and the icon size set on the dialog's list
// views so the pictures are not shrunk.
constexpr QSize kStillIcon{64, 52};
// Fixed size of the preview label, and the size asked of the still function for the current file.
constexpr QSize kStillPreview{240, 196};

// Icons of the files from their stills; folders and files without one keep
// the usual icons.
class StillIconProvider : public QAbstractFileIconProvider {
public:
    // Keeps the function that draws a file's still; it is called once for every file the dialog's
    // model asks an icon for.
    explicit StillIconProvider(std::function<QImage(const QString&, const QSize&)> still) : still_(std::move(still)) {}
    // Folders and files whose still comes back null fall through to the base provider's usual
    // icon.
    QIcon icon(const QFileInfo& info) const override {
        if (info.isFile()) {
            const QImage image = still_(info.absoluteFilePath(), kStillIcon);
            if (!image.isNull()) return QIcon(QPixmap::fromImage(image));
        }
        return QAbstractFileIconProvider::icon(info);
    }
    using QAbstractFileIconProvider::icon;

private:
    // Called with the absolute file path and kStillIcon; a null image means the file has no
    // picture.
    std::function<QImage(const QString&, const QSize&)> still_;
};

// The large still beside the list of a chooser with stills, following the
// current file. The desktop's own dialog has no room for it: the chooser is
// Qt's.
void addStills(QFileDialog& dialog, const std::function<QImage(const QString&, const QSize&)>& still,
               StillIconProvider& icons) {
    // The grid layout and list views used below belong to Qt's widget dialog, so this option is
    // set before they are looked up.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog only points to the provider and does not own it, which is why choose() keeps the
    // provider in its own frame.
    dialog.setIconProvider(&icons);
    // Each list view found in the dialog gets the larger icon size, so the stills show at
    // kStillIcon.
    for (QListView* view : dialog.findChildren<QListView*>()) view->setIconSize(kStillIcon);
    // Parented to the dialog, so it is deleted with it.
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("StillPreview"));
    preview->setFixedSize(kStillPreview);
    preview->setAlignment(Qt::AlignCenter);
    // Added as a new last column spanning every row; a grid of 4 rows and 3 columns gets it at row
    // 0, column 3, 4 rows tall. Without a grid layout the label is created but never placed.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    // The lambda copies `still`, so it stays callable after addStills returns. Anything that is
    // not a file gets an empty pixmap, so the previous file's picture does not stay on screen.
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview, still](const QString& path) {
        const QImage image = QFileInfo(path).isFile() ? still(path, kStillPreview) : QImage();
        preview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    });
}

// The default backend: a modal QFileDialog built for each request.
class DesktopChooser : public FileChooserBackend {
public:
    // Returns nothing when the dialog is cancelled or accepted with no selection, otherwise the
    // dialog's selected files.
    std::optional<QStringList> choose(QWidget* parent, const FileRequest& request) override {
        // Outlives the dialog that uses it.
        StillIconProvider icons(request.still);
        QFileDialog dialog(parent);
        // The request's pair text is converted here, e.g. "Photos|*.jpg" becomes "Photos (*.jpg)".
        dialog.setNameFilter(DesktopFilter(request.filter));
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving allows any typed name; opening requires existing files, several only when the
        // request asks for them.
        dialog.setFileMode(request.save ? QFileDialog::AnyFile
                                        : (request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
        // An existing file is never replaced: the save chooser does not offer
        // to replace one, the command that asked refuses a taken name once.
        if (request.save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // The still column and icons are added only when the request carries a still function.
        if (request.still) addStills(dialog, request.still, icons);
        // An absolute preset moves the dialog to its folder; otherwise only the name part is
        // offered in the dialog's current folder. "/m/a.jpg" opens /m with a.jpg selected. The
        // "folder/" preset built by Execute opens that folder with no name selected.
        if (!request.fileName.isEmpty()) {
            const QFileInfo preset(request.fileName);
            if (preset.isAbsolute()) dialog.setDirectory(preset.absolutePath());
            dialog.selectFile(preset.fileName());
        }
        // Runs modally; anything but Accepted, including closing the window, counts as cancelled.
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty()) return std::nullopt;
        return files;
    }
};

// Created on first use and kept for the rest of the run.
DesktopChooser& desktopChooser() {
    static DesktopChooser chooser;
    return chooser;
}

// Not owned here; null selects the desktop chooser.
FileChooserBackend* g_backend = nullptr;

}  // namespace

// Re-read on every call, so a backend installed between two Execute calls is used by the second.
FileChooserBackend& fileChooserBackend() { return g_backend ? *g_backend : desktopChooser(); }

// The caller keeps the backend alive while it is installed.
void setFileChooserBackend(FileChooserBackend* backend) { g_backend = backend; }

// Reads the parts two at a time as description and pattern list. "Photos|*.jpg;*.png|All|" becomes
// "Photos (*.jpg *.png);;All (*)", because an empty pattern list turns into "*".
QString DesktopFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    // A lone description with no pairs gets "(*)": "Photos" becomes "Photos (*)". A trailing odd
    // part after complete pairs is dropped: "A|*.a|B" gives "A (*.a)".
    if (parts.size() % 2 == 1 && filters.isEmpty()) filters << parts.first() + QStringLiteral(" (*)");
    return filters.join(QStringLiteral(";;"));
}

// Returns false on cancel without touching FileName or Files.
bool OpenDialog::Execute(QWidget* parent) {
    QString preset = FileName;
    // Only choosers with a kind are moved. An empty name becomes the start folder with a trailing
    // "/", so the dialog opens there with nothing selected; a relative name is joined to it, e.g.
    // folder "/m/songs" and "a.mp3" give "/m/songs/a.mp3". An absolute name is used as given.
    if (kind_ && (preset.isEmpty() || !QFileInfo(preset).isAbsolute())) {
        // The install folder is the program's own: templates, outros and
        // lyrics ship there.
        const QString folder = StartFolder(*kind_, QCoreApplication::applicationDirPath());
        preset = preset.isEmpty() ? folder + u'/' : QDir(folder).filePath(preset);
    }
    // The preset, not FileName, goes to the backend, so FileName itself stays unchanged until a
    // choice is made.
    const std::optional<QStringList> chosen =
        fileChooserBackend().choose(parent, FileRequest{Filter, preset, multiple_, save_, still_});
    // An empty list from a custom backend is treated like a cancel.
    if (!chosen || chosen->isEmpty()) return false;
    Files = *chosen;
    // FileName becomes the first of the chosen files, in the order the backend returned them.
    FileName = Files.first();
    // The folder is remembered from the first chosen file only.
    if (kind_) RememberFolder(*kind_, FileName);
    return true;
}

}  // namespace album
