/*
 * Accepts clients on a loopback port and relays bytes both ways to the target port, one Pipe per
 * connection. A pipe without an upstream socket is one still held: its bytes collect in pending
 * until pass connects it, either at once or when setHeld releases it. The sockets' signals drive
 * everything, so the event loop has to run.
 */
#include "tests/support/held_link.h"

#include <QtNetwork/QHostAddress>

namespace tarn::test {

HeldLink::HeldLink(quint16 targetPort) : target_(targetPort) {
  server_.listen(QHostAddress::LocalHost);
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
      ++accepted_;
      auto pipe = std::make_shared<Pipe>();
      pipe->client = client;
      pipes_.append(pipe);
      QObject::connect(client, &QTcpSocket::readyRead, client, [pipe] {
        const QByteArray bytes = pipe->client->readAll();
        // An upstream socket that is still connecting does not count: bytes sent meanwhile join
        // pending, so they keep their order behind the earlier ones.
        if (pipe->upstream && pipe->upstream->state() == QAbstractSocket::ConnectedState)
          pipe->upstream->write(bytes);
        else
          pipe->pending.append(bytes);
      });
      QObject::connect(client, &QTcpSocket::disconnected, client, [this, pipe] {
        // No upstream means pass never ran for this pipe, so the client left while held.
        if (!pipe->upstream) ++givenUp_;
        if (pipe->upstream) pipe->upstream->disconnectFromHost();
        pipe->client->deleteLater();
      });
      if (!held_) pass(pipe);
    }
  });
}

HeldLink::~HeldLink() {
  for (const auto& pipe : pipes_) {
    // A socket being deleted still says it disconnected; the handlers would then reach the other
    // end's socket, or this one half-destroyed.
    for (QTcpSocket* s : {pipe->upstream.data(), pipe->client.data()})
      if (s) QObject::disconnect(s, nullptr, nullptr, nullptr);
    delete pipe->upstream.data();
    delete pipe->client.data();
  }
}

QString HeldLink::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

// Holding affects only connections accepted from now on; those already passed keep flowing.
void HeldLink::setHeld(bool held) {
  held_ = held;
  if (held) return;
  for (const auto& pipe : pipes_)
    if (pipe->client && !pipe->upstream && pipe->client->state() == QAbstractSocket::ConnectedState) pass(pipe);
}

void HeldLink::pass(const std::shared_ptr<Pipe>& pipe) {
  auto* up = new QTcpSocket();
  // Set before connecting, so a second release does not pass the same pipe again.
  pipe->upstream = up;
  QObject::connect(up, &QTcpSocket::connected, up, [pipe] {
    pipe->upstream->write(pipe->pending);
    pipe->pending.clear();
  });
  QObject::connect(up, &QTcpSocket::readyRead, up, [pipe] {
    const QByteArray bytes = pipe->upstream->readAll();
    if (pipe->client) pipe->client->write(bytes);
  });
  QObject::connect(up, &QTcpSocket::disconnected, up, [pipe] {
    if (pipe->client) pipe->client->disconnectFromHost();
    pipe->upstream->deleteLater();
  });
  up->connectToHost(QHostAddress::LocalHost, target_);
}

}  // namespace tarn::test
