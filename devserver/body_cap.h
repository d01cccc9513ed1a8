#pragma once
// The stand-in's listening socket. Qt's HTTP server reads a whole request body before any handler
// sees it, so a body over the cap would be held in full: this server reads each request head as it
// arrives, ahead of the HTTP server, and answers 413 to a declared length over the cap before a
// byte of that body is kept. A chunked body declares no length and is not capped here.
#include <QtNetwork/QTcpServer>

namespace tarn::devserver {

inline constexpr qint64 kMaxRequestBody = 64 * 1024 * 1024;

class BodyCappedServer : public QTcpServer {
 public:
  explicit BodyCappedServer(qint64 maxBody = kMaxRequestBody, QObject* parent = nullptr)
      : QTcpServer(parent), maxBody_(maxBody) {}

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  qint64 maxBody_;
};

}  // namespace tarn::devserver
