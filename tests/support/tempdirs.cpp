/*
 * Gives tests file helpers and ScopedEnv. ScopedEnv restores a variable on destruction: to its old
 * value when it was set, or unset otherwise. A variable that was set but empty therefore comes
 * back empty rather than missing.
 */
#include "tempdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // On failure, an ASSERT_* in a void helper only returns from this function; the calling test
    // goes on unless it checks for a fatal failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeExecutable(const QString& path, const QByteArray& script) {
    writeFile(path, script);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

bool makePrivateFolder(const QString& path) {
    // Owner-only permissions go on the last folder only; parents created on the way keep the
    // default ones.
    return QDir().mkpath(path) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

ScopedEnv::ScopedEnv(const char* name, const QString& value)
    : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value.toUtf8());
}

ScopedEnv::~ScopedEnv() {
    if (had_) qputenv(name_.constData(), old_);
    else qunsetenv(name_.constData());
}

}  // namespace testing_support
