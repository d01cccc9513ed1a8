// Colleagues' presence on the stand-in server.
//
//   GET /api/v1/presence   {"items": [entry], "truncated": bool}
//       One entry per directory person (the fixture's or the generated ones of
//       "directory.generated"): the status cycles available, away, do_not_disturb, lunch,
//       business_trip, offline by position; every fifth available person is on a call, except
//       the signed-in user, who is on a call exactly while the stand-in holds a live call of
//       theirs (POST /_control/calls/live).
//
// State (GET/POST /_control/state):
//   "presence.overrides":  {user id: entry fields} laid over the generated entries (an id
//                          outside the directory gets an entry of its own, offline by default)
//   "presence.truncated":  true: only the first half of the entries, with "truncated": true
//   "presence.fail":       true: 500
//   "presence.requests":   counter
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

const char* const kStatuses[] = {"available", "away", "do_not_disturb", "lunch", "business_trip", "offline"};

QString generatedId(int index) { return QStringLiteral("g-%1").arg(index + 1, 5, 10, QLatin1Char('0')); }

QJsonObject entryFor(const QString& userId, int index) {
  const QString status = QString::fromLatin1(kStatuses[index % 6]);
  QJsonObject e{{QStringLiteral("user_id"), userId},
                {QStringLiteral("status"), status},
                {QStringLiteral("on_call"), index % 6 == 0 && index % 5 == 0},
                {QStringLiteral("mobile"), index % 4 == 1}};
  if (index % 6 == 3) e.insert(QStringLiteral("note"), QStringLiteral("Back at two"));
  return e;
}

const ModuleRegistry::Add kPresence([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/presence"), [s](const Request& r) {
    QVariantMap& st = s->state();
    st.insert(QStringLiteral("presence.requests"), st.value(QStringLiteral("presence.requests")).toInt() + 1);
    if (st.value(QStringLiteral("presence.fail")).toBool())
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Presence unavailable"));
    QStringList ids;
    const int generated = st.value(QStringLiteral("directory.generated")).toInt();
    if (generated > 0) {
      for (int i = 0; i < generated; ++i) ids.append(generatedId(i));
    } else {
      const QJsonArray people =
          s->fixtureData().value(QStringLiteral("directory")).toObject().value(QStringLiteral("people")).toArray();
      for (const QJsonValue& p : people) ids.append(p.toObject().value(QStringLiteral("user_id")).toString());
    }
    const bool truncated = st.value(QStringLiteral("presence.truncated")).toBool();
    const qsizetype count = truncated ? ids.size() / 2 : ids.size();
    const QVariantMap overrides = st.value(QStringLiteral("presence.overrides")).toMap();
    const QString me = s->bearerUser(r);
    const bool meOnCall = !st.value(QStringLiteral("calls.live")).toList().isEmpty();
    QJsonArray items;
    for (qsizetype i = 0; i < count; ++i) {
      QJsonObject e = entryFor(ids.at(i), int(i));
      if (!me.isEmpty() && ids.at(i) == me) e.insert(QStringLiteral("on_call"), meOnCall);
      const QJsonObject extra = QJsonObject::fromVariantMap(overrides.value(ids.at(i)).toMap());
      for (auto it = extra.begin(); it != extra.end(); ++it) e.insert(it.key(), it.value());
      items.append(e);
    }
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) {
      if (ids.contains(it.key())) continue;
      QJsonObject e{{QStringLiteral("user_id"), it.key()},
                    {QStringLiteral("status"), QStringLiteral("offline")},
                    {QStringLiteral("on_call"), false},
                    {QStringLiteral("mobile"), false}};
      const QJsonObject extra = QJsonObject::fromVariantMap(it.value().toMap());
      for (auto f = extra.begin(); f != extra.end(); ++f) e.insert(f.key(), f.value());
      items.append(e);
    }
    return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("truncated"), truncated}});
  });
});

}  // namespace
}  // namespace tarn::devserver
