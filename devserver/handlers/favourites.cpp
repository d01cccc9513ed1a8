// Each user's favourites on the stand-in server.
//
//   GET /api/v1/me/favourites   {"items": [{"id", "kind"}]}, ETag: "v<version>"
//   PUT /api/v1/me/favourites   the same body, at most 200 items; If-Match must be the current
//       ETag (or "*"): a missing one gets 428, another one 412. Success bumps the version.
//
// State (GET/POST /_control/state), by user id:
//   "favourites.items.<user>":   the user's stored list (until their first PUT: the "favourites"
//                                key of the fixture data)
//   "favourites.version.<user>": its version number (starts at 1)
//   "favourites.fail_puts": n: the next n PUTs answer 500
//   "favourites.puts":      counter of accepted PUTs
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

constexpr int kMaxItems = 200;

QByteArray etagOf(int version) { return QByteArrayLiteral("\"v") + QByteArray::number(version) + '"'; }

QString itemsKey(const QString& user) { return QStringLiteral("favourites.items.") + user; }
QString versionKey(const QString& user) { return QStringLiteral("favourites.version.") + user; }

int versionOf(const QVariantMap& st, const QString& user) { return qMax(1, st.value(versionKey(user)).toInt()); }

Reply listReply(const QVariantMap& st, const QString& user, const QJsonArray& items) {
  Reply reply = Reply::json(QJsonObject{{QStringLiteral("items"), items}});
  reply.headers.append(qMakePair(QByteArray("ETag"), etagOf(versionOf(st, user))));
  return reply;
}

const ModuleRegistry::Add kFavourites([](DevServer& server) {
  DevServer* s = &server;
  const auto stored = [s](const QString& user) {
    const QVariantMap& st = s->state();
    if (st.contains(itemsKey(user))) return QJsonArray::fromVariantList(st.value(itemsKey(user)).toList());
    return s->fixtureData().value(QStringLiteral("favourites")).toArray();
  };
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/favourites"),
                    [s, stored](const Request& r) { return listReply(s->state(), r.user, stored(r.user)); });
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/favourites"), [s](const Request& r) {
    QVariantMap& st = s->state();
    const int failing = st.value(QStringLiteral("favourites.fail_puts")).toInt();
    if (failing > 0) {
      st.insert(QStringLiteral("favourites.fail_puts"), failing - 1);
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Favourites unavailable"));
    }
    const QByteArray ifMatch = r.header("If-Match");
    if (ifMatch.isEmpty())
      return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match required"));
    if (ifMatch != "*" && ifMatch != etagOf(versionOf(st, r.user)))
      return Reply::problem(412, QStringLiteral("VELK-VERSION-MISMATCH"), QStringLiteral("The list changed"));
    const QJsonValue items = r.json().value(QStringLiteral("items"));
    if (!items.isArray() || items.toArray().size() > kMaxItems)
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("items: a list of at most 200"));
    st.insert(itemsKey(r.user), items.toArray().toVariantList());
    st.insert(versionKey(r.user), versionOf(st, r.user) + 1);
    st.insert(QStringLiteral("favourites.puts"), st.value(QStringLiteral("favourites.puts")).toInt() + 1);
    return listReply(st, r.user, items.toArray());
  });
});

}  // namespace
}  // namespace tarn::devserver
