// The signed-in user's call follow-ups on the stand-in server, kept per user.
//
//   GET  /api/v1/me/follow-ups?limit=&cursor=   {items, next_cursor}: oldest due first; limit
//        1..200 (else 400), the cursor an offset this server gave (else 400)
//   POST /api/v1/me/follow-ups/:id/done          If-Match "v<version>" (412 stale, 428 none):
//        the follow-up goes; -> it, version + 1
//   POST /api/v1/me/follow-ups/:id/snooze        {until: ISO 8601}, If-Match as above: a new
//        due time; -> it, version + 1; an unreadable time 400
//   An unknown id answers 404.
//
// State (GET/POST /_control/state):
//   "follow_ups.items":    the follow-ups every user starts from (default: two of u-demo's)
//   "follow_ups.generate": n: n follow-ups in place of the items
//   "follow_ups.endless":  true: every page has a next cursor
//   "follow_ups.bump":     {id: n}: raises a follow-up's version (another device changed it)
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace tarn::devserver {
namespace {

QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate); }

QJsonObject followUp(const QString& id, const QString& callId, const QString& text, const QDateTime& due) {
  const QString now = iso(QDateTime::currentDateTimeUtc());
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("call_id"), callId},
                     {QStringLiteral("text"), text},
                     {QStringLiteral("due_at"), iso(due)},
                     {QStringLiteral("overdue"), due < QDateTime::currentDateTimeUtc()},
                     {QStringLiteral("created_at"), now},
                     {QStringLiteral("updated_at"), now},
                     {QStringLiteral("version"), 1}};
}

class FollowUps {
 public:
  explicit FollowUps(DevServer& server) : s_(&server) {}

  QJsonArray& of(const QString& user) {
    auto it = lists_.find(user);
    if (it != lists_.end()) return *it;
    const QVariantMap& st = s_->state();
    QJsonArray items;
    if (const int n = st.value(QStringLiteral("follow_ups.generate")).toInt(); n > 0) {
      const QDateTime base = QDateTime::currentDateTimeUtc().addDays(30);
      for (int i = 0; i < n; ++i)
        items.append(followUp(QStringLiteral("fu-%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("cdr-g"),
                              QStringLiteral("Follow-up %1").arg(i), base.addSecs(i)));
    } else if (st.contains(QStringLiteral("follow_ups.items"))) {
      items = QJsonArray::fromVariantList(st.value(QStringLiteral("follow_ups.items")).toList());
    } else {
      const QDateTime now = QDateTime::currentDateTimeUtc();
      items = QJsonArray{followUp(QStringLiteral("fu-1"), QStringLiteral("cdr-q1"),
                                  QStringLiteral("Call back about the invoice"), now.addSecs(-7200)),
                         followUp(QStringLiteral("fu-2"), QStringLiteral("cdr-d1"),
                                  QStringLiteral("Send the renewal quote"), now.addDays(3))};
    }
    return *lists_.insert(user, items);
  }
  void reset() { lists_.clear(); }

  // The index of the follow-up, after a bump a test asked for.
  int find(const QString& user, const QString& id) {
    QJsonArray& list = of(user);
    QVariantMap bump = s_->state().value(QStringLiteral("follow_ups.bump")).toMap();
    for (int i = 0; i < list.size(); ++i) {
      QJsonObject o = list[i].toObject();
      if (o.value(QStringLiteral("id")).toString() != id) continue;
      if (bump.contains(id)) {
        o.insert(QStringLiteral("version"), o.value(QStringLiteral("version")).toInt() + bump.take(id).toInt());
        list[i] = o;
        s_->state().insert(QStringLiteral("follow_ups.bump"), bump);
      }
      return i;
    }
    return -1;
  }

  DevServer* s_;
  QHash<QString, QJsonArray> lists_;
};

const ModuleRegistry::Add kFollowUps([](DevServer& server) {
  auto m = std::make_shared<FollowUps>(server);
  server.addResetHook([m] { m->reset(); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/follow-ups"), [m](const Request& r) {
    bool ok = false;
    const int limit = r.queryValue(QStringLiteral("limit")).toInt(&ok);
    if (!ok || limit < 1 || limit > 200)
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("limit"),
                                 QStringLiteral("1 to 200"));
    int offset = 0;
    const QString cursor = r.queryValue(QStringLiteral("cursor"));
    if (!cursor.isEmpty()) {
      offset = cursor.mid(1).toInt(&ok);
      if (!cursor.startsWith(u'o') || !ok || offset < 0)
        return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("cursor"),
                                   QStringLiteral("not a cursor of this list"));
    }
    QList<QJsonValue> all;
    for (const QJsonValue& v : m->of(r.user)) all.append(v);
    std::stable_sort(all.begin(), all.end(), [](const QJsonValue& a, const QJsonValue& b) {
      return a.toObject().value(QStringLiteral("due_at")).toString() <
             b.toObject().value(QStringLiteral("due_at")).toString();
    });
    QJsonArray page;
    for (int i = offset; i < all.size() && page.size() < limit; ++i) page.append(all[i]);
    const bool more =
        offset + limit < all.size() || m->s_->state().value(QStringLiteral("follow_ups.endless")).toBool();
    return Reply::json(QJsonObject{
        {QStringLiteral("items"), page},
        {QStringLiteral("next_cursor"), more ? QJsonValue(QStringLiteral("o%1").arg(offset + limit)) : QJsonValue()}});
  });
  const auto write = [m](const Request& r, bool snooze) {
    const QString id = r.params.value(QStringLiteral("id"));
    const int i = m->find(r.user, id);
    if (i < 0)
      return Reply::problem(404, QStringLiteral("VELK-FOLLOW-UP-NOT-FOUND"), QStringLiteral("No such follow-up"));
    QJsonArray& list = m->of(r.user);
    QJsonObject o = list[i].toObject();
    if (auto stale = staleWrite(r, o.value(QStringLiteral("version")).toInteger())) return *stale;
    QDateTime until;
    if (snooze) {
      const QJsonObject b = r.json();
      if (auto bad = wrongFields(b, {{"until", QJsonValue::String, true}})) return *bad;
      until = QDateTime::fromString(b.value(QStringLiteral("until")).toString(), Qt::ISODateWithMs);
      if (!until.isValid())
        return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("until"),
                                   QStringLiteral("not a time"));
    }
    o.insert(QStringLiteral("version"), o.value(QStringLiteral("version")).toInt() + 1);
    o.insert(QStringLiteral("updated_at"), iso(QDateTime::currentDateTimeUtc()));
    if (snooze) {
      o.insert(QStringLiteral("due_at"), iso(until));
      o.insert(QStringLiteral("overdue"), false);
      list[i] = o;
    } else {
      list.removeAt(i);
    }
    return Reply::json(o);
  };
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/me/follow-ups/:id/done"),
                    [write](const Request& r) { return write(r, false); });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/me/follow-ups/:id/snooze"),
                    [write](const Request& r) { return write(r, true); });
});

}  // namespace
}  // namespace tarn::devserver
