#include "finder/app/qt/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace finder::app::qt {

namespace {

constexpr int kConnectMs = 2000;
const QByteArray kRaise = QByteArrayLiteral("raise\n");

QString lockPath(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QStringLiteral("/") + name + QStringLiteral(".lock");
}

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    const QString fromEnvironment = qEnvironmentVariable("KOVRA_INSTANCE_NAME");
    return fromEnvironment.isEmpty() ? QStringLiteral("Kovra") : fromEnvironment;
}

bool SingleInstance::claim() {
    m_lock = std::make_unique<QLockFile>(lockPath(m_name));
    // A lock left by a copy that crashed is taken over: QLockFile checks whether
    // its process still lives.
    if (!m_lock->tryLock(0)) {
        askRunningCopy();
        return false;
    }
    // The socket of a crashed copy may still be there; the lock says it is ours now.
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_name);
    return true;
}

bool SingleInstance::askRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectMs)) return false;
    socket.write(kRaise);
    const bool sent = socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMs);
    return sent;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains('\n')) emit raiseRequested();
        });
    }
}

void raiseWithModal(QWidget* window) {
    if (!window) return;
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    // The dialog the user was last working in (progress or Setup) goes in front of it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
        modal->raise();
        modal->activateWindow();
    }
}

}  // namespace finder::app::qt
