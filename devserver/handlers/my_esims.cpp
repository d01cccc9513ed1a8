// The eSIMs issued to a user on the stand-in server, per user:
//   GET  /api/v1/me/esims?cursor=&limit=  {items: [MyEsim], next_cursor}; limit 1..200 (400
//        otherwise), the cursor is the offset the last page ended at (400 when unreadable)
//   POST /api/v1/me/esims/:id/install     no body -> {activation_code, id, issued_at, matching_id,
//        qr_payload, smdp_address}; once: the eSIM's install then reads unavailable with the
//        reason "already_issued". Refused with 404 VELK-MYESIM-NOT-FOUND, or 409 with the code
//        of the install's reason (VELK-MYESIM-ALREADY-ISSUED, -REVOKED, -EXPIRED, -NO-PROFILE)
//   POST /api/v1/me/esims/:id/data {enabled: boolean} -> {data_enabled, id}; 409
//        VELK-MYESIM-DATA-UNAVAILABLE unless the eSIM is sponsored and has data
//   POST /_control/esims {esims?: [MyEsim], codes?: {id: code}, endless?: bool}: the eSIMs of
//        every user, the install codes by id (made up when absent), and a list that always
//        answers a next cursor
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>

#include <memory>

namespace tarn::devserver {
namespace {

struct Esims {
  QJsonArray seed;                     // what each user starts with
  QHash<QString, QJsonArray> perUser;  // a user's eSIMs once touched
  QJsonObject codes;
  bool endless = false;
  QJsonArray& of(const QString& user) {
    auto it = perUser.find(user);
    if (it == perUser.end()) it = perUser.insert(user, seed);
    return *it;
  }
};

int indexOf(const QJsonArray& list, const QString& id) {
  for (int i = 0; i < list.size(); ++i)
    if (list.at(i).toObject().value(QStringLiteral("id")).toString() == id) return i;
  return -1;
}

QString refusalOf(const QString& reason) {
  if (reason == u"already_issued") return QStringLiteral("VELK-MYESIM-ALREADY-ISSUED");
  if (reason == u"revoked") return QStringLiteral("VELK-MYESIM-REVOKED");
  if (reason == u"expired") return QStringLiteral("VELK-MYESIM-EXPIRED");
  if (reason == u"no_profile") return QStringLiteral("VELK-MYESIM-NO-PROFILE");
  return QStringLiteral("VELK-MYESIM-UNAVAILABLE");
}

const ModuleRegistry::Add kMyEsims([](DevServer& server) {
  auto store = std::make_shared<Esims>();
  server.addResetHook([store] { *store = Esims(); });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/esims"), [store](const Request& r) {
    bool ok = true;
    const int limit = r.queryValue(QStringLiteral("limit")).toInt(&ok);
    if (!ok || limit < 1 || limit > 200)
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("limit must be 1 to 200"));
    const QString cursor = r.queryValue(QStringLiteral("cursor"));
    int from = 0;
    if (!cursor.isEmpty()) {
      from = cursor.toInt(&ok);
      if (!ok || from < 0)
        return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("unreadable cursor"));
    }
    const QJsonArray& all = store->of(r.user);
    QJsonArray items;
    for (int i = from; i < all.size() && items.size() < limit; ++i) items.append(all.at(i));
    const int next = from + static_cast<int>(items.size());
    QJsonValue nextCursor;
    if (store->endless)
      nextCursor = QString::number(next + 1);
    else if (next < all.size())
      nextCursor = QString::number(next);
    return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), nextCursor}});
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/me/esims/:id/install"), [store](const Request& r) {
    if (!r.body.trimmed().isEmpty())
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("no body expected"));
    QJsonArray& all = store->of(r.user);
    const QString id = r.params.value(QStringLiteral("id"));
    const int at = indexOf(all, id);
    if (at < 0) return Reply::problem(404, QStringLiteral("VELK-MYESIM-NOT-FOUND"), QStringLiteral("No such eSIM"));
    QJsonObject esim = all.at(at).toObject();
    QJsonObject install = esim.value(QStringLiteral("install")).toObject();
    if (!install.value(QStringLiteral("available")).toBool())
      return Reply::problem(409, refusalOf(install.value(QStringLiteral("reason")).toString()),
                            QStringLiteral("No install code"));
    const QString issued = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QJsonObject code = store->codes.value(id).toObject();
    if (code.isEmpty())
      code = {{QStringLiteral("activation_code"), QStringLiteral("LPA:1$smdp.example.test$MATCH-") + id},
              {QStringLiteral("matching_id"), QStringLiteral("MATCH-") + id},
              {QStringLiteral("qr_payload"), QStringLiteral("LPA:1$smdp.example.test$MATCH-") + id},
              {QStringLiteral("smdp_address"), QStringLiteral("smdp.example.test")}};
    code.insert(QStringLiteral("id"), id);
    code.insert(QStringLiteral("issued_at"), issued);
    install = {{QStringLiteral("available"), false},
               {QStringLiteral("issued_at"), issued},
               {QStringLiteral("reason"), QStringLiteral("already_issued")}};
    esim.insert(QStringLiteral("install"), install);
    all.replace(at, esim);
    return Reply::json(code);
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/me/esims/:id/data"), [store](const Request& r) {
    const QJsonObject body = r.json();
    if (auto bad = wrongFields(body, {{"enabled", QJsonValue::Bool, true}})) return *bad;
    QJsonArray& all = store->of(r.user);
    const QString id = r.params.value(QStringLiteral("id"));
    const int at = indexOf(all, id);
    if (at < 0) return Reply::problem(404, QStringLiteral("VELK-MYESIM-NOT-FOUND"), QStringLiteral("No such eSIM"));
    QJsonObject esim = all.at(at).toObject();
    QJsonObject data = esim.value(QStringLiteral("data")).toObject();
    if (esim.value(QStringLiteral("kind")).toString() != u"sponsored" || data.isEmpty())
      return Reply::problem(409, QStringLiteral("VELK-MYESIM-DATA-UNAVAILABLE"), QStringLiteral("No data to switch"));
    const bool enabled = body.value(QStringLiteral("enabled")).toBool();
    data.insert(QStringLiteral("data_enabled"), enabled);
    esim.insert(QStringLiteral("data"), data);
    all.replace(at, esim);
    return Reply::json(QJsonObject{{QStringLiteral("data_enabled"), enabled}, {QStringLiteral("id"), id}});
  });

  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/esims"), [store](const Request& r) {
    const QJsonObject body = r.json();
    if (body.contains(QStringLiteral("esims"))) {
      store->seed = body.value(QStringLiteral("esims")).toArray();
      store->perUser.clear();
    }
    if (body.contains(QStringLiteral("codes"))) store->codes = body.value(QStringLiteral("codes")).toObject();
    if (body.contains(QStringLiteral("endless"))) store->endless = body.value(QStringLiteral("endless")).toBool();
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });
});

}  // namespace
}  // namespace tarn::devserver
