#include "app/shell/single_instance.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::shell {

namespace {
// A share names up to 100 paths of up to 4096 characters each, and a text.
constexpr int kMaxMessageBytes = 512 * 1024;
constexpr int kMaxSharedFiles = 100;
constexpr int kMaxSharedText = 65536;
constexpr int kConnectMs = 500;
constexpr int kWriteMs = 1000;
// Once the listener is known to be ours, its answer waits on its event loop, which a busy or
// loaded computer can hold for seconds; giving up early would start a second instance.
constexpr int kAnswerMs = 10000;

// A link from outside is one line of printable text.
bool acceptableLink(const QString& link) {
  if (link.isEmpty() || link.size() > 4096) return false;
  for (QChar c : link)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

// A real folder (not a link to one), ours, that nobody else may enter.
bool isPrivateFolder(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 0777) == 0700;
}

// The kernel's word on who holds the other end of a connected local socket.
bool peerIsUs(qintptr descriptor) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  return descriptor >= 0 && ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 &&
         size == sizeof cred && cred.uid == ::geteuid();
}

enum class Peer { none, ours, foreign };

// Connects to the socket at `path` when it is one of ours (owner, mode, and the listener's user
// id). `foreign` when something is there that fails a check; nothing has been sent to it.
Peer connectToOurs(const QString& path, QLocalSocket& socket) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return Peer::none;
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return Peer::foreign;
  socket.connectToServer(path);
  if (!socket.waitForConnected(kConnectMs)) return Peer::none;
  if (!peerIsUs(socket.socketDescriptor())) {
    socket.abort();
    return Peer::foreign;
  }
  return Peer::ours;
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

quint16 instanceKey(const QString& userName, const QString& flavourName) {
  return static_cast<quint16>(47000 + fnv1a32((userName + u'|' + flavourName).toUtf8()) % 1000);
}

InstanceFolders InstanceFolders::ofThisUser() {
  InstanceFolders f;
  f.runtime = QStringLiteral("/run/user/%1").arg(::geteuid());
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (!cache.startsWith(u'/')) {
    const QString home = QDir::homePath();
    cache = home.startsWith(u'/') && home != u"/" ? home + QStringLiteral("/.cache") : QString();
  }
  if (!cache.isEmpty()) f.fallback = cache + QStringLiteral("/velk-instance");
  return f;
}

QString instanceDirectory(const InstanceFolders& folders) {
  if (!folders.runtime.isEmpty() && isPrivateFolder(QFile::encodeName(folders.runtime))) return folders.runtime;
  if (folders.fallback.isEmpty()) {
    qWarning().noquote() << "[shell] no private folder for the single-instance socket; running without handover";
    return {};
  }
  const QByteArray name = QFile::encodeName(folders.fallback);
  // Its parent is the user's own cache folder; the umask may have taken bits from a folder just
  // made, and one found is taken only as it is.
  QDir().mkpath(QFileInfo(folders.fallback).path());
  if (::mkdir(name.constData(), 0700) == 0) ::chmod(name.constData(), 0700);
  if (isPrivateFolder(name)) return folders.fallback;
  qWarning().noquote() << "[shell]" << folders.fallback
                       << "is not a private folder of this user; running without single-instance handover";
  return {};
}

QString instanceSocketPath(quint16 key, const InstanceFolders& folders) {
  const QString dir = instanceDirectory(folders);
  return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("velk-instance-%1.sock").arg(key));
}

namespace {

HandoverResult sendToRunningInstance(const QString& socketPath, const QByteArray& message) {
  if (socketPath.isEmpty()) return HandoverResult::primary;
  QLocalSocket socket;
  const Peer peer = connectToOurs(socketPath, socket);
  if (peer == Peer::foreign)
    qWarning().noquote() << "[shell] the single-instance socket is not this user's; nothing was handed over";
  if (peer != Peer::ours) return HandoverResult::primary;
  socket.write(message);
  if (!socket.waitForBytesWritten(kWriteMs)) return HandoverResult::primary;
  QByteArray reply;
  QDeadlineTimer answer(kAnswerMs);
  while (!reply.contains('\n') && socket.waitForReadyRead(static_cast<int>(answer.remainingTime())))
    reply += socket.readAll();
  return reply.startsWith("OK\n") ? HandoverResult::handedOver : HandoverResult::primary;
}

}  // namespace

HandoverResult handOverToRunningInstance(const QString& socketPath, const QString& link) {
  return sendToRunningInstance(socketPath,
                               acceptableLink(link) ? "LINK " + link.toUtf8() + "\n" : QByteArray("ACTIVATE\n"));
}

HandoverResult handOverShare(const QString& socketPath, const QStringList& files, const QString& text) {
  const QByteArray body = shareMessage(files, text);
  if (body.size() + 7 > kMaxMessageBytes || !readShareMessage(body))
    return sendToRunningInstance(socketPath, "ACTIVATE\n");
  return sendToRunningInstance(socketPath, "SHARE " + body + "\n");
}

QByteArray shareMessage(const QStringList& files, const QString& text) {
  QJsonObject o{{QStringLiteral("files"), QJsonArray::fromStringList(files)}};
  if (!text.isEmpty()) o.insert(QStringLiteral("text"), text);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);  // one line: newlines in texts are escaped
}

std::optional<HandedShare> readShareMessage(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue files = o.value(QStringLiteral("files"));
  const QJsonValue text = o.value(QStringLiteral("text"));
  if (!files.isArray() || (!text.isUndefined() && !text.isString())) return std::nullopt;
  HandedShare share;
  share.text = text.toString();
  if (share.text.size() > kMaxSharedText || files.toArray().size() > kMaxSharedFiles) return std::nullopt;
  for (const QJsonValue& f : files.toArray()) {
    const QString path = f.toString();
    if (!f.isString() || !path.startsWith(u'/') || !acceptableLink(path)) return std::nullopt;
    share.files.append(path);
  }
  if (share.files.isEmpty() && share.text.trimmed().isEmpty()) return std::nullopt;
  return share;
}

SingleInstanceServer::SingleInstanceServer(QString socketPath, LinkHandler onLink, ActivationHandler onActivate,
                                           QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), onLink_(std::move(onLink)), onActivate_(std::move(onActivate)) {}

SingleInstanceServer::~SingleInstanceServer() {
  if (server_) server_->close();  // removes the socket file
}

bool SingleInstanceServer::isListening() const { return server_ && server_->isListening(); }

bool SingleInstanceServer::start() {
  if (path_.isEmpty()) return false;
  // Something left at the path: another instance of ours keeps it; anything else (a stale
  // socket, one of another user) goes, as the folder is ours. Listening would replace it anyway.
  if (QFileInfo(path_).exists() || QFileInfo(path_).isSymLink()) {
    QLocalSocket probe;
    if (connectToOurs(path_, probe) == Peer::ours) {
      qWarning().noquote() << "[shell] another instance holds the single-instance socket; running without handover";
      return false;
    }
    probe.abort();
    QLocalServer::removeServer(path_);
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path_)) {
    qWarning().noquote() << "[shell] the single-instance socket could not be opened; running without handover";
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstanceServer::onConnection);
  return true;
}

void SingleInstanceServer::onConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    if (!peerIsUs(socket->socketDescriptor())) {
      qWarning().noquote() << "[shell] a single-instance connection from another user was refused";
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // A peer that does not finish its message in time is dropped.
    QTimer::singleShot(2000, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { handle(socket); });
  }
}

void SingleInstanceServer::handle(QLocalSocket* socket) {
  if (socket->bytesAvailable() > kMaxMessageBytes) {
    socket->abort();
    return;
  }
  const QByteArray buffered = socket->peek(kMaxMessageBytes);
  const qsizetype end = buffered.indexOf('\n');
  if (end < 0) return;  // wait for the whole line
  socket->readAll();
  const QByteArray request = buffered.left(end);
  if (request.startsWith("SHARE ")) {
    const std::optional<HandedShare> share = readShareMessage(request.mid(6));
    if (!share) {
      qInfo().noquote() << "[share] a handed-over share was not acceptable and is ignored";
      socket->abort();
      return;
    }
    socket->write("OK\n");
    socket->disconnectFromServer();
    if (onActivate_) onActivate_();
    if (onShare_) onShare_(*share);
    return;
  }
  if (request == "ACTIVATE") {
    socket->write("OK\n");
    socket->disconnectFromServer();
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
  socket->disconnectFromServer();
  if (onActivate_) onActivate_();
  if (onLink_) onLink_(link);
}

}  // namespace tarn::shell
