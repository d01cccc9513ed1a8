// WebSocket endpoints for the WebSocket client's own tests.
//   /_test/ws/echo  sends every text and binary frame back; the text "close:<code>:<reason>"
//                   makes the server close with that code and reason instead; "big:<bytes>"
//                   answers with a text message of that many bytes (in 512 KiB fragments).
#include "devserver/dev_server.h"

#include <QtWebSockets/QWebSocket>

#include <algorithm>

namespace tarn::devserver {
namespace {
const ModuleRegistry::Add kWsTest([](DevServer& server) {
  server.addSocketHandler(QStringLiteral("/_test/ws/echo"), [](QWebSocket* socket) {
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [socket](const QString& text) {
      if (text.startsWith(QLatin1String("close:"))) {
        const QStringList parts = text.split(u':');
        const int code = parts.value(1).toInt();
        socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), parts.mid(2).join(u':'));
        return;
      }
      if (text.startsWith(QLatin1String("big:"))) {
        socket->sendTextMessage(QString(std::clamp<qsizetype>(text.mid(4).toLongLong(), 0, 64 * 1024 * 1024), u'x'));
        return;
      }
      socket->sendTextMessage(text);
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                     [socket](const QByteArray& data) { socket->sendBinaryMessage(data); });
  });
});
}  // namespace
}  // namespace tarn::devserver
