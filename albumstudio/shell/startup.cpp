#include "shell/startup.h"

#include "pm/workfolder.h"
#include "shell/workfolder.h"

#include <QDir>

namespace album {

StartupOutcome PrepareWorkFolder(AlbumState& state, const std::function<void()>& pump) {
    auto systemDir = pm::SystemDirectory();
    if (!systemDir) return {false, systemDir.error()};
    state.systemDir = *systemDir;
    const pm::WorkFolderChoice choice = pm::LocateWorkFolder(state.systemDir, pump);
    state.workDir = choice.folder + u'/';
    if (!choice.usable)
        return {false, QStringLiteral("找不到工作文件夹: %1 中没有 zpyjj 文件夹.\n请重新安装本软件.")
                           .arg(QDir::toNativeSeparators(state.workDir))};
    CleanWorkFolder(state.workDir);
    state.Start();
    return {true, {}};
}

}  // namespace album
