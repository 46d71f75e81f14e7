/*
 * Runs the work-folder part of start-up in a fixed order: system folder, work folder, exclusive
 * hold, cleaning, then state.Start(). Each failure returns early with a user message before the
 * cleaning step, so nothing is deleted unless the hold was taken. A refused hold sets inUse.
 */
#include "shell/startup.h"

#include "pm/workfolder.h"
#include "shell/workfolder.h"

#include <QDir>

namespace album {

QString WorkFolderInUseMessage(const QString& folder) {
    return QStringLiteral(
               "相册制作程序已经在运行, 正在使用工作文件夹 %1.\n"
               "同一时间只能有一个相册制作程序使用它: 请回到已经打开的窗口, 或者先关闭它.")
        .arg(folder);
}

StartupOutcome PrepareWorkFolder(AlbumState& state, const std::function<void()>& pump) {
    auto systemDir = pm::SystemDirectory();
    if (!systemDir) return {.ok = false, .message = systemDir.error()};
    state.systemDir = *systemDir;
    const pm::WorkFolderChoice choice = pm::LocateWorkFolder(state.systemDir, pump);
    // workDir gets its trailing slash even for an unusable choice, because the failure message
    // below shows it and every work path is joined to it by concatenation.
    state.workDir = choice.folder + u'/';
    if (!choice.usable)
        return {.ok = false,
                .message = QStringLiteral("找不到工作文件夹: %1 中没有 zpyjj 文件夹.\n请重新安装本软件.")
                               .arg(QDir::toNativeSeparators(state.workDir))};
    // Another album maker's album lives in the folder: it stays untouched.
    pm::Result<std::unique_ptr<pm::WorkFolderLock>> hold = pm::WorkFolderLock::acquire(state.workDir);
    if (!hold) {
        const QString folder = QDir::toNativeSeparators(choice.folder);
        if (hold.error() == pm::kWorkFolderInUse)
            return {.ok = false, .message = WorkFolderInUseMessage(folder), .inUse = true};
        return {.ok = false, .message = QStringLiteral("不能使用工作文件夹 %1 (%2).").arg(folder, hold.error())};
    }
    CleanWorkFolder(state.workDir);
    state.Start();
    return {.ok = true, .hold = std::move(hold).value()};
}

}  // namespace album
