#include "setup.h"

#include "pm/inifile.h"
#include "shell/workfiles.h"
#include "shell/workfolder.h"

#include <QDir>
#include <QSaveFile>

namespace setup {

pm::Result<SetupResult> LayOutWorkFolder(const QString& installDir, const QString& systemDir) {
    if (!QDir::isAbsolutePath(installDir))
        return pm::makeError(QStringLiteral("the install folder must be an absolute path: %1").arg(installDir));
    const album::WorkFolderChoice choice = album::LocateWorkFolder(systemDir);
    QDir root;
    for (const QString& sub : album::workfiles::subFolders()) {
        const QString path = choice.folder + sub;
        if (!root.mkpath(path)) return pm::makeError(QStringLiteral("cannot create %1").arg(path));
    }
    QSaveFile ini(choice.folder + album::workfiles::InstallSettings);
    const QByteArray bytes = pm::writeIniSection(album::workfiles::InstallSettingsSection,
                                                 {{album::workfiles::InstallSettingsKey, QDir::cleanPath(installDir)}});
    if (!ini.open(QIODevice::WriteOnly) || ini.write(bytes) != bytes.size() || !ini.commit())
        return pm::makeError(QStringLiteral("cannot write %1: %2").arg(ini.fileName(), ini.errorString()));
    return SetupResult{choice.folder};
}

}  // namespace setup
