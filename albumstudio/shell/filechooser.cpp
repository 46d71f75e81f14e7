#include "shell/filechooser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace album {
namespace {

class DesktopChooser : public FileChooserBackend {
public:
    std::optional<QStringList> choose(QWidget* parent, const FileRequest& request) override {
        QFileDialog dialog(parent);
        dialog.setNameFilter(DesktopFilter(request.filter));
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile
                                        : (request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
        // An existing file is never replaced: the save chooser does not offer
        // to replace one, the command that asked refuses a taken name once.
        if (request.save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!request.fileName.isEmpty()) {
            const QFileInfo preset(request.fileName);
            if (preset.isAbsolute()) dialog.setDirectory(preset.absolutePath());
            dialog.selectFile(preset.fileName());
        }
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty()) return std::nullopt;
        return files;
    }
};

DesktopChooser& desktopChooser() {
    static DesktopChooser chooser;
    return chooser;
}

FileChooserBackend* g_backend = nullptr;

}  // namespace

FileChooserBackend& fileChooserBackend() { return g_backend ? *g_backend : desktopChooser(); }

void setFileChooserBackend(FileChooserBackend* backend) { g_backend = backend; }

QString DesktopFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    if (parts.size() % 2 == 1 && filters.isEmpty()) filters << parts.first() + QStringLiteral(" (*)");
    return filters.join(QStringLiteral(";;"));
}

bool OpenDialog::Execute(QWidget* parent) {
    const std::optional<QStringList> chosen =
        fileChooserBackend().choose(parent, FileRequest{Filter, FileName, multiple_, save_});
    if (!chosen || chosen->isEmpty()) return false;
    Files = *chosen;
    FileName = Files.first();
    return true;
}

}  // namespace album
