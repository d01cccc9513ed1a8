// The stand-in server's sticker collection, per user: favourites, recently sent and own.
//
//   GET    /api/v1/chat/stickers/{favourites|recent|mine}?limit&cursor -> {items, next_cursor}
//          (one page: the lists stay short here)
//   POST   /api/v1/chat/stickers/favourites {the sticker's gif} -> 201 {id, gif, version,
//          favourite_at}; the same sticker (provider and id) twice keeps one entry; at most
//          100, beyond them 409 VELK-CHAT-STICKERS-FULL; a gif without provider or id 422
//   DELETE /api/v1/chat/stickers/favourites/:id  If-Match "v<version>" (none 428, stale 412);
//          204, an unknown id 404
//   POST   /api/v1/chat/stickers/mine  PNG bytes (application/octet-stream) -> 201 {id, gif, version};
//          not a PNG 415, over 512 KiB 413, beyond 50 own stickers 409 VELK-CHAT-STICKERS-FULL
//   DELETE /api/v1/chat/stickers/mine/:id  If-Match "v<version>" (none 428, stale 412); 204, unknown 404
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>

namespace tarn::devserver {
namespace {

// The cap is tested before an insert, so the 100th favourite is accepted and the 101st refused.
constexpr int kMaxFavourites = 100;
constexpr int kMaxMine = 50;
// The limit is inclusive: a body of exactly 524288 bytes passes, one of 524289 does not.
constexpr qsizetype kMaxStickerBytes = 524288;

struct Collection {
  QList<QJsonObject> favourites;
  QList<QJsonObject> recent;
  QList<QJsonObject> mine;
};

// One store serves all users of a server, so a single lock guards both the map and the counter.
struct Store {
  QMutex lock;
  QHash<QString, Collection> byUser;
  // Shared by favourites and own stickers of all users and only ever raised: a favourite made
  // first is "fav-1" and an upload after it "st-mine-2". A deleted entry's number is not handed
  // out again, so an old id cannot hit a newer entry.
  qint64 next = 0;
};

QString isoNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Copies the entries into the reply, so the caller must hold the lock until this returns.
Reply page(const QList<QJsonObject>& items) {
  QJsonArray out;
  for (const QJsonObject& o : items) out.append(o);
  return Reply::json(QJsonObject{{QStringLiteral("items"), out}, {QStringLiteral("next_cursor"), QJsonValue::Null}});
}

Reply noContent() {
  Reply reply;
  reply.status = 204;
  return reply;
}

// Each run of this lambda makes its own Store. The handlers hold it by shared pointer, which keeps
// it alive after the lambda has returned.
const ModuleRegistry::Add kChatStickers([](DevServer& server) {
  auto store = std::make_shared<Store>();
  auto userOf = [](const Request& r) { return r.user; };
  const QString base = QStringLiteral("/api/v1/chat/stickers/");
  for (const char* name : {"favourites", "recent", "mine"}) {
    const QString list = QString::fromLatin1(name);
    server.addHandler(QStringLiteral("GET"), base + list, [store, userOf, list](const Request& r) {
      QMutexLocker locked(&store->lock);
      // operator[] inserts an empty Collection for a user not seen before, so even this read
      // changes the map and needs the lock. The reference must not outlive the lock either, as
      // another user's insert can rehash the map.
      const Collection& c = store->byUser[userOf(r)];
      // The last branch takes whatever is neither of the first two names, so a name added to the
      // loop above needs its own case here or it would serve the user's own stickers.
      return page(list == u"favourites" ? c.favourites : list == u"recent" ? c.recent : c.mine);
    });
  }
  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("favourites"), [store, userOf](const Request& r) {
    const QJsonObject gif = r.json();
    if (const auto wrong = wrongFields(gif, {{"id", QJsonValue::String},
                                             {"provider", QJsonValue::String},
                                             {"url", QJsonValue::String},
                                             {"width", QJsonValue::Double},
                                             {"height", QJsonValue::Double},
                                             {"sticker", QJsonValue::Bool}}))
      return *wrong;
    const QString provider = gif.value(QStringLiteral("provider")).toString();
    const QString id = gif.value(QStringLiteral("id")).toString();
    // toString() gives an empty string for an absent key as well, so one test covers both missing
    // and blank. The pair is the key for the duplicate search below.
    if (provider.isEmpty() || id.isEmpty())
      return Reply::problem(422, QStringLiteral("VELK-VALIDATION"), QStringLiteral("provider and id"));
    // Held from the duplicate search to the insert, so two simultaneous posts of one sticker
    // cannot both add it.
    QMutexLocker locked(&store->lock);
    Collection& c = store->byUser[userOf(r)];
    // Runs before the cap test, so posting a known sticker still succeeds with 100 entries in the
    // list. The stored entry comes back as it was, with its first id and time, even if the new url
    // or size differs.
    for (const QJsonObject& f : c.favourites) {
      const QJsonObject g = f.value(QStringLiteral("gif")).toObject();
      if (g.value(QStringLiteral("provider")).toString() == provider && g.value(QStringLiteral("id")).toString() == id)
        return Reply::json(f, 201);
    }
    if (c.favourites.size() >= kMaxFavourites)
      return Reply::problem(409, QStringLiteral("VELK-CHAT-STICKERS-FULL"), QStringLiteral("Too many favourites"));
    // The entry's id is separate from the gif's own id, and it is the one DELETE expects.
    const QJsonObject entry{{QStringLiteral("id"), QStringLiteral("fav-%1").arg(++store->next)},
                            {QStringLiteral("gif"), gif},
                            {QStringLiteral("version"), 1},
                            {QStringLiteral("favourite_at"), isoNow()}};
    // Newest first, while own stickers are appended and so run oldest first.
    c.favourites.prepend(entry);
    return Reply::json(entry, 201);
  });
  server.takesRawBody(QStringLiteral("POST"), base + QStringLiteral("mine"));
  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("mine"), [store, userOf](const Request& r) {
    // Only the eight signature bytes are compared. This comes before the size test, so a large
    // body that is not a PNG gets 415, not 413.
    if (!r.body.startsWith("\x89PNG\r\n\x1a\n"))
      return Reply::problem(415, QStringLiteral("VELK-VALIDATION"), QStringLiteral("a PNG picture"));
    if (r.body.size() > kMaxStickerBytes)
      return Reply::problem(413, QStringLiteral("VELK-CHAT-STICKER-TOO-LARGE"), QStringLiteral("at most 512 KiB"));
    // The picture's size from its header (big-endian width and height after "IHDR").
    auto be32 = [&](int at) {
      // Read as unsigned, because a signed char of 0x80 or more would extend its sign and spoil
      // the higher bytes in the OR.
      const auto* b = reinterpret_cast<const unsigned char*>(r.body.constData());
      // Bytes 00 00 02 00 give 2 << 8 = 512. A body that ends before the field gives 0, so a bare
      // signature is stored with width and height 0.
      return r.body.size() >= at + 4 ? int(b[at]) << 24 | int(b[at + 1]) << 16 | int(b[at + 2]) << 8 | int(b[at + 3])
                                     : 0;
    };
    QMutexLocker locked(&store->lock);
    Collection& c = store->byUser[userOf(r)];
    if (c.mine.size() >= kMaxMine)
      return Reply::problem(409, QStringLiteral("VELK-CHAT-STICKERS-FULL"), QStringLiteral("Too many stickers"));
    // Taken after the cap test, so a refused upload uses up no number. Entry and gif carry the
    // same id here, unlike a favourite.
    const QString id = QStringLiteral("st-mine-%1").arg(++store->next);
    const QJsonObject entry{{QStringLiteral("id"), id},
                            {QStringLiteral("gif"), QJsonObject{{QStringLiteral("id"), id},
                                                                {QStringLiteral("provider"), QStringLiteral("velk")},
                                                                {QStringLiteral("url"), QString()},
                                                                {QStringLiteral("width"), be32(16)},
                                                                {QStringLiteral("height"), be32(20)},
                                                                {QStringLiteral("sticker"), true}}},
                            {QStringLiteral("version"), 1}};
    c.mine.append(entry);
    return Reply::json(entry, 201);
  });
  server.addHandler(QStringLiteral("DELETE"), base + QStringLiteral("mine/:id"), [store, userOf](const Request& r) {
    const QByteArray ifMatch = r.header("if-match");
    // Tested before the lookup, so a request without the header gets 428 even for an unknown id.
    if (ifMatch.isEmpty()) return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"));
    const QString id = r.params.value(QStringLiteral("id"));
    QMutexLocker locked(&store->lock);
    Collection& c = store->byUser[userOf(r)];
    for (qsizetype i = 0; i < c.mine.size(); ++i) {
      if (c.mine.at(i).value(QStringLiteral("id")).toString() != id) continue;
      // The quotes are part of the tag: version 1 gives "v1" with them, and the comparison is byte
      // for byte, so a bare v1 or a * counts as stale.
      const QByteArray tag =
          "\"v" + QByteArray::number(c.mine.at(i).value(QStringLiteral("version")).toInteger()) + '"';
      if (ifMatch != tag)
        return Reply::problem(412, QStringLiteral("VELK-PRECONDITION-FAILED"), QStringLiteral("stale version"));
      // Removal shifts the later entries down, which is harmless only because the loop is left at
      // once.
      c.mine.removeAt(i);
      return noContent();
    }
    // Only the caller's own collection is searched, so another user's sticker id ends here too.
    return Reply::problem(404, QStringLiteral("VELK-CHAT-STICKER-NOT-FOUND"), QStringLiteral("No such sticker"));
  });
  server.addHandler(
      QStringLiteral("DELETE"), base + QStringLiteral("favourites/:id"), [store, userOf](const Request& r) {
        const QByteArray ifMatch = r.header("if-match");
        if (ifMatch.isEmpty()) return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"));
        const QString id = r.params.value(QStringLiteral("id"));
        // Version check and removal share one lock, so of two simultaneous deletes one gets 204
        // and the other 404.
        QMutexLocker locked(&store->lock);
        Collection& c = store->byUser[userOf(r)];
        for (qsizetype i = 0; i < c.favourites.size(); ++i) {
          if (c.favourites.at(i).value(QStringLiteral("id")).toString() != id) continue;
          const QByteArray tag =
              "\"v" + QByteArray::number(c.favourites.at(i).value(QStringLiteral("version")).toInteger()) + '"';
          if (ifMatch != tag)
            return Reply::problem(412, QStringLiteral("VELK-PRECONDITION-FAILED"), QStringLiteral("stale version"));
          c.favourites.removeAt(i);
          return noContent();
        }
        return Reply::problem(404, QStringLiteral("VELK-CHAT-STICKER-NOT-FOUND"), QStringLiteral("No such sticker"));
      });
});

}  // namespace
}  // namespace tarn::devserver
