#include "devserver/body_cap.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <memory>

namespace tarn::devserver {
namespace {

constexpr qsizetype kMaxHead = 64 * 1024;

// Where this connection's byte stream stands: in a head, or inside a body of known length.
struct Watch {
  QByteArray head;
  qint64 bodyLeft = 0;
  bool refused = false;
};

qint64 declaredLength(const QByteArray& head, bool* upgrade) {
  qint64 length = 0;
  for (const QByteArray& line : head.split('\n')) {
    const QByteArray l = line.trimmed().toLower();
    if (l.startsWith("content-length:")) length = std::max<qint64>(0, l.mid(15).trimmed().toLongLong());
    if (l.startsWith("upgrade:")) *upgrade = true;
  }
  return length;
}

}  // namespace

void BodyCappedServer::incomingConnection(qintptr descriptor) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  auto watch = std::make_shared<Watch>();
  // Connected before the HTTP server's own handler, so this one sees each arrival first; that
  // handler then takes all of it, so every arrival is new bytes.
  auto reading = std::make_shared<QMetaObject::Connection>();
  *reading = connect(socket, &QTcpSocket::readyRead, socket, [this, socket, watch, reading] {
    if (watch->refused) {
      socket->readAll();
      return;
    }
    const QByteArray data = socket->peek(socket->bytesAvailable());
    qsizetype at = 0;
    while (at < data.size()) {
      if (watch->bodyLeft > 0) {
        const qint64 n = std::min<qint64>(watch->bodyLeft, data.size() - at);
        watch->bodyLeft -= n;
        at += qsizetype(n);
        continue;
      }
      const qsizetype before = watch->head.size();
      watch->head += data.mid(at);
      const qsizetype end = watch->head.indexOf("\r\n\r\n");
      if (end < 0) {
        // A head this long is the HTTP server's to refuse; nothing more to follow here.
        if (watch->head.size() > kMaxHead) disconnect(*reading);
        return;
      }
      at += end + 4 - before;
      bool upgrade = false;
      const qint64 length = declaredLength(watch->head.left(end), &upgrade);
      watch->head.clear();
      if (upgrade) {
        disconnect(*reading);  // a WebSocket's frames from here on
        return;
      }
      if (length > maxBody_) {
        watch->refused = true;
        socket->readAll();  // the HTTP server never sees this request
        const QByteArray body =
            R"({"code":"VELK-REQUEST-TOO-LARGE","status":413,"title":"The request body is too large"})";
        socket->write(
            "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/problem+json\r\n"
            "Connection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
        return;
      }
      watch->bodyLeft = length;
    }
  });
  addPendingConnection(socket);
}

}  // namespace tarn::devserver
