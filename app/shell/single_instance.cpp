#include "app/shell/single_instance.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/platform/crypto/crypto.h"

namespace tarn::shell {

namespace {
constexpr int kMaxMessageBytes = 8192;
constexpr int kConnectMs = 500;
constexpr int kReplyMs = 1000;

// A link from outside is one line of printable text.
bool acceptableLink(const QString& link) {
  if (link.isEmpty() || link.size() > 4096) return false;
  for (QChar c : link)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

// Written with O_EXCL under a random name, mode 0600, then renamed over the target, so the
// file is never readable by others and a planted link at the target is replaced, not followed.
bool writePrivateFile(const QString& path, const QByteArray& content) {
  const QString tmp = path + QStringLiteral(".") + platform::randomHex(8) + QStringLiteral(".tmp");
  const QByteArray tmpName = QFile::encodeName(tmp);
  const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!written || !synced || std::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0) {
    ::unlink(tmpName.constData());
    return false;
  }
  return true;
}

}  // namespace

quint32 fnv1a32(const QByteArray& bytes) {
  quint32 hash = 2166136261u;
  for (char c : bytes) {
    hash ^= static_cast<quint8>(c);
    hash *= 16777619u;
  }
  return hash;
}

quint16 instancePort(const QString& userName, const QString& flavourName) {
  return static_cast<quint16>(47000 + fnv1a32((userName + u'|' + flavourName).toUtf8()) % 1000);
}

QString instanceTokenPath(quint16 port) {
  return QDir(QDir::tempPath()).filePath(QStringLiteral("velk-instance-%1.token").arg(port));
}

HandoverResult handOverToRunningInstance(quint16 port, const QString& link) {
  QFile tokenFile(instanceTokenPath(port));
  if (!tokenFile.open(QIODevice::ReadOnly)) return HandoverResult::primary;
  const QByteArray token = tokenFile.read(256).trimmed();
  if (token.isEmpty()) return HandoverResult::primary;

  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(kConnectMs)) return HandoverResult::primary;
  QByteArray message = "TOKEN " + token + "\n";
  message += acceptableLink(link) ? "LINK " + link.toUtf8() + "\n" : QByteArray("ACTIVATE\n");
  socket.write(message);
  if (!socket.waitForBytesWritten(kReplyMs)) return HandoverResult::primary;
  QByteArray reply;
  while (!reply.contains('\n') && socket.waitForReadyRead(kReplyMs)) reply += socket.readAll();
  return reply.startsWith("OK\n") ? HandoverResult::handedOver : HandoverResult::primary;
}

SingleInstanceServer::SingleInstanceServer(quint16 port, LinkHandler onLink, ActivationHandler onActivate,
                                           QObject* parent)
    : QObject(parent), port_(port), onLink_(std::move(onLink)), onActivate_(std::move(onActivate)) {}

SingleInstanceServer::~SingleInstanceServer() {
  if (!tokenPath_.isEmpty()) QFile::remove(tokenPath_);
}

bool SingleInstanceServer::isListening() const { return server_ && server_->isListening(); }

bool SingleInstanceServer::start() {
  server_ = new QTcpServer(this);
  if (!server_->listen(QHostAddress::LocalHost, port_)) {
    qWarning().noquote() << "[shell] single-instance port" << port_ << "is taken; running without handover";
    return false;
  }
  token_ = platform::randomHex(32).toLatin1();
  const QString path = instanceTokenPath(port_);
  if (!writePrivateFile(path, token_ + "\n")) {
    qWarning().noquote() << "[shell] the single-instance token file could not be written";
    server_->close();
    return false;
  }
  tokenPath_ = path;
  connect(server_, &QTcpServer::newConnection, this, &SingleInstanceServer::onConnection);
  return true;
}

void SingleInstanceServer::onConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    // A peer that does not finish its message in time is dropped.
    QTimer::singleShot(2000, socket, [socket] { socket->abort(); socket->deleteLater(); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handle(socket); });
  }
}

void SingleInstanceServer::handle(QTcpSocket* socket) {
  if (socket->bytesAvailable() > kMaxMessageBytes) {
    socket->abort();
    return;
  }
  const QByteArray buffered = socket->peek(kMaxMessageBytes);
  const QList<QByteArray> lines = buffered.split('\n');
  if (lines.size() < 3) return;  // wait for both lines
  socket->readAll();
  const QByteArray tokenLine = lines[0];
  const QByteArray given = tokenLine.startsWith("TOKEN ") ? tokenLine.mid(6) : QByteArray();
  const bool tokenOk = given.size() == token_.size() &&
                       CRYPTO_memcmp(given.constData(), token_.constData(), static_cast<size_t>(token_.size())) == 0;
  if (!tokenOk) {
    socket->abort();
    return;
  }
  const QByteArray request = lines[1];
  if (request == "ACTIVATE") {
    socket->write("OK\n");
    socket->disconnectFromHost();
    if (onActivate_) onActivate_();
    return;
  }
  const QString link = request.startsWith("LINK ") ? QString::fromUtf8(request.mid(5)) : QString();
  if (!acceptableLink(link)) {
    qInfo().noquote() << "[link] a handed-over link was not acceptable and is ignored";
    socket->abort();
    return;
  }
  socket->write("OK\n");
  socket->disconnectFromHost();
  if (onActivate_) onActivate_();
  if (onLink_) onLink_(link);
}

}  // namespace tarn::shell
