// The company's eSIM pack orders of the stand-in server, from its two sources.
//
//   GET /api/v1/system/ims/esim/orders ?cursor&limit (1..200, default 50) -> {items, next_cursor}
//   GET /api/v1/system/gesim/orders    ?cursor&limit                      -> {items, next_cursor}
// Both need the system grant "system.settings:read" (403 "VELK-FORBIDDEN"); "sort" and "filter"
// are refused (400), as is a cursor this server did not hand out. Cursors are "o<offset>".
// State: "esim.ims_orders", "esim.global_orders": the items instead of the defaults;
// "esim.page_size": the most items a page holds whatever the limit (to make many pages);
// "esim.last_cursor": the next_cursor of a last page instead of null (some sources end with "").
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

#include <optional>

namespace tarn::devserver {
namespace {

bool systemSettings(DevServer& s, const QString& userId) {
  return adminHolds(s, userId, u"system.settings:read", {"system"});
}

QJsonObject order(const char* id, const char* pack, qint64 quantity, const char* status, qint64 done, qint64 total,
                  const char* at, const char* remote) {
  return {{"id", id},       {"pack", pack},     {"quantity", quantity}, {"status", status}, {"done", done},
          {"total", total}, {"created_at", at}, {"remote_id", remote},  {"imported", false}};
}

QJsonArray defaultIms() {
  QJsonObject building = order("ims-1", "EU 5 GB", 40, "building", 12, 40, "2026-12-28T09:30:00Z", "");
  building.insert("keyfile_available", false);
  QJsonObject delivered = order("ims-2", "US 10 GB", 5, "delivered", 5, 5, "2026-12-20T14:00:00Z", "rc-7741");
  delivered.insert("keyfile_available", true);
  delivered.insert("keyfile_taken_at", "2026-12-21T08:00:00Z");
  delivered.insert("refund", QJsonObject{{"amount_minor", 1250}, {"currency", "USD"}, {"status", "pending"}});
  QJsonObject unpaid = order("ims-3", "World 1 GB", 2, "payment_failed", 0, 2, "2026-12-26T11:15:00Z", "");
  unpaid.insert("keyfile_available", false);
  unpaid.insert("checkout_url", "https://pay.esim.velk.test/c/3");
  return {building, delivered, unpaid};
}

QJsonArray defaultGlobal() {
  QJsonObject failed = order("gl-1", "Asia 3 GB", 10, "failed", 0, 10, "2026-12-27T16:45:00Z", "");
  failed.insert("error", "The supplier has no stock for this pack.");
  return {order("gl-2", "EU 5 GB", 20, "ready", 20, 20, "2026-12-24T10:00:00Z", "g-5512"), failed,
          order("gl-3", "Roam 2 GB", 1, "on_hold", 0, 1, "2026-12-18T07:00:00Z", "")};
}

const ModuleRegistry::Add kEsimOrders([](DevServer& server) {
  DevServer* s = &server;
  auto list = [s](const char* stateKey, QJsonArray (*defaults)()) {
    return [s, stateKey, defaults](const Request& r) {
      if (!systemSettings(*s, r.user))
        return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
      if (!r.queryValue(QStringLiteral("sort")).isEmpty() || !r.queryValue(QStringLiteral("filter")).isEmpty())
        return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("no sort or filter here"));
      const QString limitText = r.queryValue(QStringLiteral("limit"));
      bool ok = true;
      const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
      if (!ok || limit < 1 || limit > 200)
        return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("limit must be 1 to 200"));
      qsizetype offset = 0;
      const QString cursor = r.queryValue(QStringLiteral("cursor"));
      if (!cursor.isEmpty()) {
        static const QRegularExpression re(QStringLiteral("^o(\\d{1,9})$"));
        const QRegularExpressionMatch m = re.match(cursor);
        if (!m.hasMatch()) return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("cursor"));
        offset = m.captured(1).toLongLong();
      }
      const QVariant set = s->state().value(QLatin1String(stateKey));
      const QJsonArray all = set.isValid() ? QJsonArray::fromVariantList(set.toList()) : defaults();
      const int pageSize = s->state().value(QStringLiteral("esim.page_size"), limit).toInt();
      const int size = std::max(1, std::min(limit, pageSize));
      QJsonArray items;
      for (qsizetype i = offset; i < all.size() && i < offset + size; ++i) items.append(all.at(i));
      QJsonObject page{{"items", items}};
      const QVariant last = s->state().value(QStringLiteral("esim.last_cursor"));
      page.insert("next_cursor", offset + size < all.size() ? QJsonValue(QStringLiteral("o%1").arg(offset + size))
                                                            : QJsonValue::fromVariant(last));
      return Reply::json(page);
    };
  };
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/system/ims/esim/orders"),
                    list("esim.ims_orders", defaultIms));
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/system/gesim/orders"),
                    list("esim.global_orders", defaultGlobal));
});

}  // namespace
}  // namespace tarn::devserver
