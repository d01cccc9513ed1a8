// A scriptable SIP-over-WebSocket peer for what a real registrar will not produce: a handshake
// without the "sip" sub-protocol, 423 with Min-Expires, Retry-After forms, Flow-Timer, several
// challenges at once, "auth-int" only, frames at the size limit, bytes that are not UTF-8.
//
// Two WebSocket servers on free loopback ports; their ports are in the state as
// "sip_peer.port" (selects "sip") and "sip_peer.nosip_port" (selects nothing).
//   POST /_sip/script   {rules: [{method, status, reason, headers: [[name, value]...], body,
//                        times (default 1, -1 for ever), verify_password, verify_algorithm}]}
//                       replaces the script. The first matching rule with times left answers.
//                       "{contact}" and "{expires}" in header values are the request's own.
//                       A rule with verify_password matches only a request whose Authorization
//                       verifies with it (MD5 or SHA-256; qop auth, or auth-int over the body).
//                       Without a rule: REGISTER -> 200 with its Contact and expires, OPTIONS
//                       -> 200, anything else -> no answer.
//   POST /_sip/send     {text} or {base64} (sent as a binary frame) to every open sip socket
//   GET  /_sip/received [text of every frame received, oldest first]
//   POST /_sip/reset    script and log cleared
#include "devserver/dev_server.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

namespace tarn::devserver {
namespace {

struct Message {
  QString startLine;
  QList<QPair<QString, QString>> headers;  // lower-case names, in order
  QString body;
  QString header(const QString& name) const {
    for (const auto& [n, v] : headers)
      if (n == name) return v;
    return {};
  }
  QStringList headerValues(const QString& name) const {
    QStringList out;
    for (const auto& [n, v] : headers)
      if (n == name) out << v;
    return out;
  }
  QString method() const { return startLine.section(u' ', 0, 0); }
};

// Enough of a parser for requests from our own client (no folding, full names).
Message parse(const QString& text) {
  Message m;
  const qsizetype sep = text.indexOf(QStringLiteral("\r\n\r\n"));
  const QString head = sep < 0 ? text : text.left(sep);
  m.body = sep < 0 ? QString() : text.mid(sep + 4);
  const QStringList lines = head.split(QStringLiteral("\r\n"));
  m.startLine = lines.value(0);
  for (int i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(u':');
    if (colon > 0) m.headers.append({lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
  }
  return m;
}

QString param(const QString& header, const QString& name) {
  const QRegularExpression re(
      QStringLiteral("(?:^|[\\s,])%1=(?:\"([^\"]*)\"|([^,\\s]+))").arg(QRegularExpression::escape(name)),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(header);
  return m.hasMatch() ? (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)) : QString();
}

QString hashHex(const QString& algorithm, const QString& text) {
  const auto alg =
      algorithm.toUpper().startsWith(QStringLiteral("SHA-256")) ? QCryptographicHash::Sha256 : QCryptographicHash::Md5;
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), alg).toHex());
}

bool verifies(const Message& request, const QString& password, const QString& wantAlgorithm) {
  QString auth = request.header(QStringLiteral("authorization"));
  if (auth.isEmpty()) auth = request.header(QStringLiteral("proxy-authorization"));
  if (!auth.startsWith(QStringLiteral("Digest "))) return false;
  const QString alg = param(auth, QStringLiteral("algorithm"));
  if (!wantAlgorithm.isEmpty() && alg != wantAlgorithm) return false;
  const QString qop = param(auth, QStringLiteral("qop"));
  const QString ha1 = hashHex(
      alg, param(auth, QStringLiteral("username")) + u':' + param(auth, QStringLiteral("realm")) + u':' + password);
  QString a2 = request.method() + u':' + param(auth, QStringLiteral("uri"));
  if (qop == u"auth-int") a2 += u':' + hashHex(alg, request.body);
  const QString ha2 = hashHex(alg, a2);
  const QString nonce = param(auth, QStringLiteral("nonce"));
  const QString expected = qop.isEmpty()
                               ? hashHex(alg, ha1 + u':' + nonce + u':' + ha2)
                               : hashHex(alg, ha1 + u':' + nonce + u':' + param(auth, QStringLiteral("nc")) + u':' +
                                                  param(auth, QStringLiteral("cnonce")) + u':' + qop + u':' + ha2);
  return expected == param(auth, QStringLiteral("response"));
}

class SipPeer : public QObject {
 public:
  explicit SipPeer(DevServer& server)
      : server_(server),
        sip_(QStringLiteral("devserver-sip"), QWebSocketServer::NonSecureMode),
        nosip_(QStringLiteral("devserver-nosip"), QWebSocketServer::NonSecureMode) {
    sip_.setSupportedSubprotocols({QStringLiteral("sip")});
    sip_.listen(QHostAddress::LocalHost, 0);
    nosip_.listen(QHostAddress::LocalHost, 0);
    connect(&sip_, &QWebSocketServer::newConnection, this, [this] { accept(sip_); });
    connect(&nosip_, &QWebSocketServer::newConnection, this, [this] { accept(nosip_); });
    publishPorts();
  }

  void publishPorts() {
    server_.state().insert(QStringLiteral("sip_peer.port"), sip_.serverPort());
    server_.state().insert(QStringLiteral("sip_peer.nosip_port"), nosip_.serverPort());
  }
  void reset() {
    rules_ = QJsonArray();
    received_.clear();
    publishPorts();
  }
  void setScript(const QJsonArray& rules) {
    rules_ = QJsonArray();
    for (const QJsonValue& v : rules) {
      QJsonObject r = v.toObject();
      if (!r.contains(QStringLiteral("times"))) r.insert(QStringLiteral("times"), 1);
      rules_.append(r);
    }
  }
  void send(const QJsonObject& body) {
    for (const auto& s : sockets_) {
      if (!s) continue;
      if (body.contains(QStringLiteral("base64")))
        s->sendBinaryMessage(QByteArray::fromBase64(body.value(QStringLiteral("base64")).toString().toLatin1()));
      else
        s->sendTextMessage(body.value(QStringLiteral("text")).toString());
    }
  }
  QJsonArray received() const {
    QJsonArray out;
    for (const QString& t : received_) out.append(t);
    return out;
  }

 private:
  void accept(QWebSocketServer& from) {
    while (QWebSocket* s = from.nextPendingConnection()) {
      s->setParent(this);
      sockets_.append(s);
      connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString& text) { onText(s, text); });
      connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
    }
  }

  void onText(QWebSocket* socket, const QString& text) {
    received_.append(text);
    const Message req = parse(text);
    if (req.startLine.startsWith(QStringLiteral("SIP/2.0"))) return;  // a response from the client
    for (int i = 0; i < rules_.size(); ++i) {
      QJsonObject rule = rules_[i].toObject();
      const int times = rule.value(QStringLiteral("times")).toInt();
      if (times == 0 || rule.value(QStringLiteral("method")).toString() != req.method()) continue;
      const QString password = rule.value(QStringLiteral("verify_password")).toString();
      if (!password.isEmpty() && !verifies(req, password, rule.value(QStringLiteral("verify_algorithm")).toString()))
        continue;
      if (times > 0) rule.insert(QStringLiteral("times"), times - 1);
      rules_[i] = rule;
      QList<QPair<QString, QString>> headers;
      for (const QJsonValue& h : rule.value(QStringLiteral("headers")).toArray()) {
        QString value = h.toArray().at(1).toString();
        value.replace(QStringLiteral("{contact}"), req.header(QStringLiteral("contact")))
            .replace(QStringLiteral("{expires}"), req.header(QStringLiteral("expires")));
        headers.append({h.toArray().at(0).toString(), value});
      }
      reply(socket, req, rule.value(QStringLiteral("status")).toInt(200),
            rule.value(QStringLiteral("reason")).toString(QStringLiteral("OK")), headers,
            rule.value(QStringLiteral("body")).toString());
      return;
    }
    if (req.method() == u"REGISTER")
      reply(socket, req, 200, QStringLiteral("OK"),
            {{QStringLiteral("Contact"), req.header(QStringLiteral("contact")) + QStringLiteral(";expires=") +
                                             req.header(QStringLiteral("expires"))}},
            {});
    else if (req.method() == u"OPTIONS")
      reply(socket, req, 200, QStringLiteral("OK"), {}, {});
  }

  static void reply(QWebSocket* socket, const Message& req, int status, const QString& reason,
                    const QList<QPair<QString, QString>>& extra, const QString& body) {
    QString out = QStringLiteral("SIP/2.0 %1 %2\r\n").arg(status).arg(reason);
    for (const QString& via : req.headerValues(QStringLiteral("via")))
      out += QStringLiteral("Via: ") + via + QStringLiteral("\r\n");
    out += QStringLiteral("From: ") + req.header(QStringLiteral("from")) + QStringLiteral("\r\n");
    QString to = req.header(QStringLiteral("to"));
    if (!to.contains(QStringLiteral(";tag="))) to += QStringLiteral(";tag=peer");
    out += QStringLiteral("To: ") + to + QStringLiteral("\r\n");
    out += QStringLiteral("Call-ID: ") + req.header(QStringLiteral("call-id")) + QStringLiteral("\r\n");
    out += QStringLiteral("CSeq: ") + req.header(QStringLiteral("cseq")) + QStringLiteral("\r\n");
    for (const auto& [n, v] : extra) out += n + QStringLiteral(": ") + v + QStringLiteral("\r\n");
    out += QStringLiteral("Content-Length: %1\r\n\r\n").arg(body.toUtf8().size()) + body;
    socket->sendTextMessage(out);
  }

  DevServer& server_;
  QWebSocketServer sip_;
  QWebSocketServer nosip_;
  QList<QPointer<QWebSocket>> sockets_;
  QJsonArray rules_;
  QStringList received_;
};

const ModuleRegistry::Add kSipPeer([](DevServer& server) {
  auto* peer = new SipPeer(server);
  peer->setParent(&server);
  server.addResetHook([peer] { peer->reset(); });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/_sip/script"), [peer](const Request& r) {
    peer->setScript(r.json().value(QStringLiteral("rules")).toArray());
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/_sip/send"), [peer](const Request& r) {
    peer->send(r.json());
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/_sip/received"),
                    [peer](const Request&) { return Reply::json(peer->received()); });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/_sip/reset"), [peer](const Request&) {
    peer->reset();
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });
});

}  // namespace
}  // namespace tarn::devserver
