#pragma once
// A SIP-over-WebSocket server in the test process, on loopback: it parses what the agent sends
// and answers through a handler the test sets.
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_serialize.h"
#include "tests/support/qt_test_support.h"

#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <functional>

namespace tarn::sip::test {

class LoopbackSipPeer : public QObject {
 public:
  using Handler = std::function<void(const SipMessage& request)>;
  LoopbackSipPeer() : server_(QStringLiteral("sip-peer"), QWebSocketServer::NonSecureMode) {
    server_.setSupportedSubprotocols({QStringLiteral("sip")});
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QWebSocketServer::newConnection, this, [this] {
      while (auto* s = server_.nextPendingConnection()) {
        s->setParent(this);
        sockets_.append(s);
        connect(s, &QWebSocket::textMessageReceived, this, [this](const QString& t) {
          frames.append(t);
          try {
            SipMessage m = parseSipMessage(t);
            received.push_back(m);
            if (handler) handler(m);
          } catch (const SipFormatError&) {
          }
        });
        connect(s, &QWebSocket::disconnected, this, [this, s] { sockets_.removeAll(s); });
      }
    });
  }
  ~LoopbackSipPeer() override {
    const auto all = sockets_;
    sockets_.clear();
    for (auto* s : all) {
      s->disconnect(this);
      delete s;
    }
  }
  QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/sip").arg(server_.serverPort())); }
  void sendText(const QString& text) {
    for (auto* s : sockets_) s->sendTextMessage(text);
  }
  void sendBinary(const QByteArray& bytes) {
    for (auto* s : sockets_) s->sendBinaryMessage(bytes);
  }
  void reply(const SipMessage& m) { sendText(serializeSipMessage(m)); }
  void dropAll() {
    const auto all = sockets_;
    for (auto* s : all) s->abort();
  }
  int connections() const { return int(sockets_.size()); }
  // A round trip to the agent: an OPTIONS, answered once the agent has handled what came before
  // it, and the answer behind whatever the agent sent before (one socket keeps the order). True
  // at once without a connection, and when the connection goes meanwhile.
  bool roundTrip() {
    if (sockets_.isEmpty()) return true;
    const QString branch = QStringLiteral("z9hG4bKround%1").arg(++roundTrips_);
    sendText(QStringLiteral("OPTIONS sip:alice@example.test SIP/2.0\r\nVia: SIP/2.0/WS 127.0.0.1;branch=%1\r\n"
                            "From: <sip:peer@example.test>;tag=round\r\nTo: <sip:alice@example.test>\r\n"
                            "Call-ID: round-%1\r\nCSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\n\r\n")
                 .arg(branch));
    return tarn::test::waitUntil([&] {
      if (sockets_.isEmpty()) return true;
      for (const SipMessage& m : received)
        if (m.isResponse() && m.header(u"via").value_or(QString()).contains(branch)) return true;
      return false;
    });
  }
  // Requests received with the given method.
  std::vector<SipMessage> requests(const QString& method) const {
    std::vector<SipMessage> out;
    for (const auto& m : received)
      if (m.isRequest() && m.method() == method) out.push_back(m);
    return out;
  }

  Handler handler;
  QStringList frames;
  std::vector<SipMessage> received;

 private:
  QWebSocketServer server_;
  QList<QWebSocket*> sockets_;
  int roundTrips_ = 0;
};

// A response to a received request with the same Via, From, To (+tag), Call-ID and CSeq.
inline SipMessage answer(const SipMessage& request, int status, const QString& reason, bool tag = true) {
  SipMessage r = SipMessage::response(status, reason);
  for (const QString& v : request.headerValues(u"via")) r.addHeader(u"via", v);
  r.addHeader(u"from", *request.header(u"from"));
  r.addHeader(u"to", *request.header(u"to") + (tag && status > 100 ? QStringLiteral(";tag=srv") : QString()));
  r.addHeader(u"call-id", *request.header(u"call-id"));
  r.addHeader(u"cseq", *request.header(u"cseq"));
  return r;
}

}  // namespace tarn::sip::test
