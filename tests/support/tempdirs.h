#pragma once
// A temporary folder for a test, and small file helpers.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// Writes bytes to a file, creating its folders. Fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Writes a script that only its owner may read, write and run.
void writeExecutable(const QString& path, const QByteArray& script = "#!/bin/sh\n");
// Makes a folder, with its parents, that only its owner may enter: what a
// runtime folder and the sound daemon demand.
bool makePrivateFolder(const QString& path);

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value);
    ~ScopedEnv();

private:
    QByteArray name_;
    QByteArray old_;
    bool had_;
};

}  // namespace testing_support
