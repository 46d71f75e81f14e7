#pragma once
// Targets that decode pictures or draw need a Qt GUI application (image
// plugins, fonts). It is made on the first input and lives until the process
// ends: destroying it at exit, after Qt's own globals, is not safe.

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

namespace fuzzsupport {

inline void ensureGuiApplication(const char* name) {
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static QByteArray programName(name);
    static char* argv[] = {programName.data(), nullptr};
    new QGuiApplication(argc, argv);
}

}  // namespace fuzzsupport
