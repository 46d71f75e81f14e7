#include "pm/instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace pm {

QString instanceMarkerPath(const QString& name) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::tempPath() + QStringLiteral("/pelmaro-%1").arg(getuid());
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder + u'/' + name;
}

InstanceMarker::InstanceMarker(const QString& name) : server_(std::make_unique<QLocalServer>()) {
    const QString path = instanceMarkerPath(name);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path) && !isInstanceRunning(name)) {
        QLocalServer::removeServer(path);
        server_->listen(path);
    }
}

InstanceMarker::~InstanceMarker() = default;

bool InstanceMarker::listening() const { return server_->isListening(); }

bool isInstanceRunning(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(instanceMarkerPath(name));
    const bool connected = socket.waitForConnected(500);
    socket.abort();
    return connected;
}

}  // namespace pm
