#include "pm/instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace pm {

namespace {

// True when `folder` is a folder only this user can enter: made with mode 0700
// when missing; an existing one must be a real folder (not a link) of this
// user, and is closed to others if it was not. A name in a shared folder that
// someone else made first is not used.
bool privateFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) return false;
    return true;
}

// The one request another program may send: bring your window to the front.
constexpr char kShowRequest[] = "show\n";

}  // namespace

QString instanceMarkerPath(const QString& name) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::tempPath() + QStringLiteral("/pelmaro-%1").arg(::getuid());
        if (!privateFolder(folder)) {
            // Taken by another user: a folder in the user's own home instead.
            const QString home = QDir::homePath();
            QDir().mkpath(home + QStringLiteral("/.cache"));
            folder = home + QStringLiteral("/.cache/pelmaro-%1").arg(::getuid());
            privateFolder(folder);
        }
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

void InstanceMarker::onShowRequest(std::function<void()> handler) {
    showRequest_ = std::move(handler);
    QObject::disconnect(server_.get(), &QLocalServer::newConnection, nullptr, nullptr);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // Anything but the one short request is ignored.
                const QByteArray request = socket->read(sizeof kShowRequest);
                if (request == kShowRequest && showRequest_) showRequest_();
                socket->disconnectFromServer();
            });
        }
    });
}

bool InstanceMarker::listening() const { return server_->isListening(); }

bool isInstanceRunning(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(instanceMarkerPath(name));
    const bool connected = socket.waitForConnected(500);
    socket.abort();
    return connected;
}

bool askInstanceToShow(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(instanceMarkerPath(name));
    if (!socket.waitForConnected(500)) return false;
    socket.write(kShowRequest);
    const bool sent = socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return sent;
}

}  // namespace pm
