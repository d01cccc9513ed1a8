#pragma once
// A loopback TCP link in front of a server that can hold what passes: while it holds, a new
// connection is accepted but no byte goes either way, so the client's handshake (a WebSocket
// upgrade included) waits as on a stalled network. Releasing lets the held connections through
// with what their clients sent; a client that gave up meanwhile stays gone.
// Threading: the test's event loop.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <memory>

namespace tarn::test {

class HeldLink {
 public:
  explicit HeldLink(quint16 targetPort);
  ~HeldLink();
  HeldLink(const HeldLink&) = delete;
  HeldLink& operator=(const HeldLink&) = delete;

  QString baseUrl() const;
  void setHeld(bool held);
  int accepted() const { return accepted_; }
  // Connections whose client closed before they were let through.
  int givenUp() const { return givenUp_; }

 private:
  struct Pipe {
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> upstream;
    QByteArray pending;
  };
  void pass(const std::shared_ptr<Pipe>& pipe);

  quint16 target_;
  QTcpServer server_;
  QList<std::shared_ptr<Pipe>> pipes_;
  bool held_ = false;
  int accepted_ = 0;
  int givenUp_ = 0;
};

}  // namespace tarn::test
