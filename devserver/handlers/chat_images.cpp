// Images of the stand-in server's chat messages.
//
//   GET /api/v1/chat/link-previews/:preview/image   a small PNG for ids starting "lp-", else 404
//   GET /api/v1/chat/sticker-images/:sticker        a small PNG for ids starting "st-" ("st-empty":
//                                                   an empty body), else 404
// State "chat.preview_image_requests" counts the preview image requests.
#include "devserver/dev_server.h"

namespace tarn::devserver {
namespace {

QByteArray tinyPng() {
  return QByteArray::fromBase64(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

Reply png(const QByteArray& bytes) {
  Reply reply;
  reply.headers.emplaceBack(QByteArray("Content-Type"), "image/png");
  reply.body = bytes;
  return reply;
}

const ModuleRegistry::Add kChatImages([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/chat/link-previews/:preview/image"), [s](const Request& r) {
        QVariantMap& st = s->state();
        st.insert(QStringLiteral("chat.preview_image_requests"),
                  st.value(QStringLiteral("chat.preview_image_requests")).toInt() + 1);
        if (!r.params.value(QStringLiteral("preview")).startsWith(u"lp-"))
          return Reply::problem(404, QStringLiteral("VELK-CHAT-PREVIEW-NOT-FOUND"), QStringLiteral("No image"));
        return png(tinyPng());
      });
  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/chat/sticker-images/:sticker"), [](const Request& r) {
        const QString id = r.params.value(QStringLiteral("sticker"));
        if (!id.startsWith(u"st-"))
          return Reply::problem(404, QStringLiteral("VELK-CHAT-STICKER-NOT-FOUND"), QStringLiteral("No sticker"));
        return png(id == u"st-empty" ? QByteArray() : tinyPng());
      });
});

}  // namespace
}  // namespace tarn::devserver
