#pragma once
// One running TarnPhone per user and flavour. The first instance listens on loopback TCP at
// instancePort() and writes a random token to a file only the user can read; a second instance
// connects, proves it can read the token, hands over its link (or just asks to be shown) and
// exits. Connections without the right token are dropped unanswered.
//
// Wire format (one connection per handover, UTF-8 lines):
//   client: "TOKEN <hex>\n" then "LINK <link>\n" or "ACTIVATE\n"
//   server: "OK\n" when accepted, nothing otherwise.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace tarn::shell {

// 47000 + (FNV-1a 32-bit of user + "|" + flavour) mod 1000.
quint32 fnv1a32(const QByteArray& bytes);
quint16 instancePort(const QString& userName, const QString& flavourName);
QString instanceTokenPath(quint16 port);

enum class HandoverResult {
  primary,     // no other instance answered: this one runs
  handedOver,  // another instance took the link: this one exits
};

// Run before the UI exists. Bounded: at most about 1.5 s when a stale listener does not answer.
HandoverResult handOverToRunningInstance(quint16 port, const QString& link);

class SingleInstanceServer : public QObject {
 public:
  using LinkHandler = std::function<void(const QString& link)>;
  using ActivationHandler = std::function<void()>;

  SingleInstanceServer(quint16 port, LinkHandler onLink, ActivationHandler onActivate, QObject* parent = nullptr);
  ~SingleInstanceServer() override;

  // Starts listening on 127.0.0.1 and writes the token file. False when the port is taken or
  // the file cannot be written; the app then runs without handover.
  bool start();
  bool isListening() const;

 private:
  void onConnection();
  void handle(QTcpSocket* socket);

  quint16 port_;
  LinkHandler onLink_;
  ActivationHandler onActivate_;
  QTcpServer* server_ = nullptr;
  QByteArray token_;
  QString tokenPath_;
};

}  // namespace tarn::shell
