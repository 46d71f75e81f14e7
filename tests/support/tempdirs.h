#pragma once
// A temporary folder for a test, and small file helpers.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// Writes bytes to a file, creating its folders. Fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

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
