// The stand-in server's GIF provider settings and a stand-in of the outside GIF provider itself
// (on the same loopback address, so the app's provider base can point here).
//
//   GET /api/v1/chat/gifs  {enabled, provider "giphy", rating "g", api_key}; state
//                          "chat.gifs_enabled" false turns it off (no key then)
//   GET /_gifs/v1/{gifs|stickers}/{trending|search}?api_key&q&limit&offset&rating&lang&bundle
//       -> {data: [{id, title, images {fixed_width, fixed_width_small, fixed_width_still}}],
//           pagination {offset, count, total_count}}; 60 items each, "search" keeps the titles
//           containing q; a wrong key 403; state "gifs.requests" counts the pages asked
//   GET /_gifs/media/:file  a small GIF (".gif") or PNG (".png")
//   GET /_gifs/onsent?id&ts  an item's send report ("analytics"."onsent"."url"); state
//                            "gifs.onsent" lists the ids reported
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

const QString kKey = QStringLiteral("stand-in-gif-key");
constexpr int kItems = 60;

// A small blue picture (4 x 3), so that cells and bubbles show something.
QByteArray tinyGif() { return QByteArray::fromBase64("R0lGODlhBAADAIAAADuC9v///ywAAAAABAADAAACA4SPVgA7"); }
QByteArray tinyPng() {
  return QByteArray::fromBase64(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

const char* const kWords[] = {"cat", "dog", "party", "thanks", "wave", "coffee"};

QJsonObject item(const QString& base, const QString& kind, int n) {
  const QString id =
      QStringLiteral("%1-%2").arg(kind == u"stickers" ? QStringLiteral("s") : QStringLiteral("g")).arg(n);
  const QString title = QStringLiteral("%1 %2").arg(QString::fromLatin1(kWords[n % 6])).arg(n);
  auto image = [&](const QString& file, int w, int h) {
    return QJsonObject{{QStringLiteral("url"), base + QStringLiteral("/_gifs/media/") + file},
                       {QStringLiteral("width"), QString::number(w)},
                       {QStringLiteral("height"), QString::number(h)}};
  };
  return QJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("analytics"),
       QJsonObject{{QStringLiteral("onsent"),
                    QJsonObject{{QStringLiteral("url"), base + QStringLiteral("/_gifs/onsent?id=") + id}}}}},
      {QStringLiteral("title"), QStringLiteral(" ") + title + QStringLiteral(" ")},
      {QStringLiteral("images"),
       QJsonObject{{QStringLiteral("fixed_width"), image(id + QStringLiteral(".gif"), 200, 150)},
                   {QStringLiteral("fixed_width_small"), image(id + QStringLiteral("-small.gif"), 100, 75)},
                   {QStringLiteral("fixed_width_still"), image(id + QStringLiteral("-still.png"), 200, 150)}}}};
}

const ModuleRegistry::Add kChatGifs([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/gifs"), [s](const Request&) {
    const bool on = s->state().value(QStringLiteral("chat.gifs_enabled"), true).toBool();
    QJsonObject settings{{QStringLiteral("enabled"), on},
                         {QStringLiteral("provider"), QStringLiteral("giphy")},
                         {QStringLiteral("rating"), QStringLiteral("g")}};
    if (on) settings.insert(QStringLiteral("api_key"), kKey);
    return Reply::json(settings);
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/_gifs/v1/:kind/:mode"), [s](const Request& r) {
    const QString kind = r.params.value(QStringLiteral("kind"));
    const QString mode = r.params.value(QStringLiteral("mode"));
    if ((kind != u"gifs" && kind != u"stickers") || (mode != u"trending" && mode != u"search"))
      return Reply::problem(404);
    if (r.queryValue(QStringLiteral("api_key")) != kKey) return Reply::problem(403, {}, QStringLiteral("bad key"));
    QVariantMap& st = s->state();
    st.insert(QStringLiteral("gifs.requests"), st.value(QStringLiteral("gifs.requests")).toInt() + 1);
    const QString q = mode == u"search" ? r.queryValue(QStringLiteral("q")).trimmed().toLower() : QString();
    QList<QJsonObject> all;
    for (int n = 1; n <= kItems; ++n) {
      const QJsonObject o = item(s->baseUrl(), kind, n);
      if (q.isEmpty() || o.value(QStringLiteral("title")).toString().toLower().contains(q)) all.append(o);
    }
    const int offset = std::max(0, r.queryValue(QStringLiteral("offset")).toInt());
    const int limit = std::clamp(r.queryValue(QStringLiteral("limit")).toInt(), 1, 50);
    QJsonArray data;
    for (int i = offset; i < std::min(int(all.size()), offset + limit); ++i) data.append(all.at(i));
    return Reply::json(
        QJsonObject{{QStringLiteral("data"), data},
                    {QStringLiteral("pagination"), QJsonObject{{QStringLiteral("offset"), offset},
                                                               {QStringLiteral("count"), int(data.size())},
                                                               {QStringLiteral("total_count"), int(all.size())}}}});
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/_gifs/onsent"), [s](const Request& r) {
    if (r.queryValue(QStringLiteral("ts")).isEmpty()) return Reply::problem(400, {}, QStringLiteral("ts"));
    QVariantMap& st = s->state();
    QStringList sent = st.value(QStringLiteral("gifs.onsent")).toStringList();
    sent.append(r.queryValue(QStringLiteral("id")));
    st.insert(QStringLiteral("gifs.onsent"), sent);
    return Reply::json(QJsonObject{});
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/_gifs/media/:file"), [](const Request& r) {
    const QString file = r.params.value(QStringLiteral("file"));
    Reply reply;
    const bool png = file.endsWith(u".png");
    reply.headers.emplaceBack(QByteArray("Content-Type"), png ? "image/png" : "image/gif");
    reply.body = png ? tinyPng() : tinyGif();
    return reply;
  });
});

}  // namespace
}  // namespace tarn::devserver
