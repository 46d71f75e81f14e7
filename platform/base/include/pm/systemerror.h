#pragma once
// System errors as the user reads them: a short Chinese reason, then the
// system's own words in brackets, e.g. "这个位置是只读的 (Read-only file system)".

#include <QFileDevice>
#include <QString>

#include <cerrno>
#include <cstring>

namespace pm {

// The Chinese reason for a system error number; "" for a number without one.
inline QString systemErrorReason(int errnum) {
    switch (errnum) {
    case EROFS:
        return QStringLiteral("这个位置是只读的");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘已满");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一部分不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹, 不是文件");
    case EEXIST:
        return QStringLiteral("文件已存在");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case EFBIG:
        return QStringLiteral("文件太大");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EIO:
        return QStringLiteral("读写设备出错");
    default:
        return QString();
    }
}

// "reason (system words)" for a system error number.
inline QString systemErrorText(int errnum) {
    const QString system = QString::fromLocal8Bit(std::strerror(errnum));
    const QString reason = systemErrorReason(errnum);
    return (reason.isEmpty() ? QStringLiteral("系统出错") : reason) + QStringLiteral(" (") + system + u')';
}

// The same for a file that failed to open, read or write: the reason from
// the system error its text names, else from the kind of failure.
inline QString fileErrorText(const QFileDevice& file) {
    const QString system = file.errorString();
    static const int known[] = {EROFS,  EACCES,       EPERM,  ENOSPC, EDQUOT, ENOENT, ENOTDIR, EISDIR,
                                EEXIST, ENAMETOOLONG, EMFILE, ENFILE, EFBIG,  ENOMEM, EIO};
    QString reason;
    for (int errnum : known)
        if (system == QString::fromLocal8Bit(std::strerror(errnum))) reason = systemErrorReason(errnum);
    if (reason.isEmpty()) {
        switch (file.error()) {
        case QFileDevice::ReadError:
            reason = QStringLiteral("读取出错");
            break;
        case QFileDevice::WriteError:
            reason = QStringLiteral("写入出错");
            break;
        case QFileDevice::OpenError:
            reason = QStringLiteral("无法打开");
            break;
        case QFileDevice::ResourceError:
            reason = QStringLiteral("磁盘已满或系统资源不足");
            break;
        case QFileDevice::PermissionsError:
            reason = QStringLiteral("没有权限");
            break;
        default:
            reason = QStringLiteral("系统出错");
            break;
        }
    }
    return system.isEmpty() ? reason : reason + QStringLiteral(" (") + system + u')';
}

}  // namespace pm
