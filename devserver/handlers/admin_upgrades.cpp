// The server's self-upgrade on the stand-in, scripted: a requested upgrade walks its phases one
// status read at a time, then the server "restarts" (the next upgrade requests are dropped
// without an answer), then the new version is installed and the upgrade reads "done".
//
//   GET  /api/v1/system/upgrades            -> UpgradeStatus
//   GET  /api/v1/system/upgrades/available  ?lang -> UpgradeCheck (the last check)
//   POST /api/v1/system/upgrades/check      ?lang -> UpgradeCheck (checked now)
//   POST /api/v1/system/upgrades/upgrade    {version: text} -> {requested, requested_at, version};
//        400 without a text version, 409 "VELK-UPGRADE-PENDING" while one is pending or running,
//        404 "VELK-UPGRADE-NOT-AVAILABLE" for a version that is not the latest
// Reads need a system grant of "system.settings:read" or "system.operations:write"; the two
// POSTs need "system.operations:write" (403 otherwise).
//
// State: "upgrades.interface": "none" answers /available with 405 and the others with 404 (a
//   server too old); "upgrades.self" (true): whether the server can install by itself;
//   "upgrades.restart_drops" (6): requests dropped while it restarts; "upgrades.result": the
//   result the upgrade ends with ("done"); "upgrades.status_reads": a counter;
//   "upgrades.broken_status": the status reply lacks a required key.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>

namespace tarn::devserver {
namespace {

const char* const kInstalled = "1.4.2+20261201120000.abc123f";
const char* const kLatest = "1.5.0";
const char* const kPhases[] = {"requested",  "downloading", "checking", "backing_up",
                               "installing", "migrating",   "verifying"};

bool holdsSystem(DevServer& s, const QString& user, const char* key) {
  for (const QJsonValue& g : adminGrantsOf(s, user)) {
    const QJsonObject o = g.toObject();
    if (o.value(QStringLiteral("key")).toString() == QLatin1String(key) &&
        o.value(QStringLiteral("reach")).toString() == u"system")
      return true;
  }
  return false;
}

QJsonObject notes(const char* version, const char* date, const char* security, const char* summary) {
  return {{"date", date},
          {"locale", "en"},
          {"sections", QJsonArray{QJsonObject{{"kind", "new"},
                                              {"items", QJsonArray{"**Live calls** can be monitored from the console",
                                                                   "Run `velk doctor` to check a server"}}},
                                  QJsonObject{{"kind", "fixed"}, {"items", QJsonArray{"Trunks reconnect faster"}}},
                                  QJsonObject{{"kind", "other"}, {"items", QJsonArray{}}}}},
          {"security", security ? QJsonValue(QLatin1String(security)) : QJsonValue()},
          {"summary", summary},
          {"version", version}};
}

struct Upgrades {
  DevServer* s = nullptr;
  QString installed = QLatin1String(kInstalled);
  bool pending = false;
  int phase = -1;    // index into kPhases while running
  int drops = 0;     // requests still to drop (restarting)
  QJsonObject last;  // the last upgrade
  QString checkedAt = QStringLiteral("2026-12-28T09:00:00.000Z");

  bool selfUpgrade() const { return s->state().value(QStringLiteral("upgrades.self"), true).toBool(); }
  bool upToDate() const { return installed == QLatin1String(kLatest); }

  QJsonObject check() const {
    const bool available = !upToDate();
    return {{"base_url", "https://releases.velk.test"},
            {"blockers", available ? QJsonArray{"A backup is older than a day"} : QJsonArray{}},
            {"can_configure", true},
            {"can_self_upgrade", selfUpgrade()},
            {"channel", "stable"},
            {"checked_at", checkedAt},
            {"deployment", "docker"},
            {"direct", true},
            {"earlier_notes", QJsonArray{}},
            {"enabled", true},
            {"installed_notes", upToDate() ? notes(kLatest, "2026-12-20", "high", "Monitoring and faster trunks.")
                                           : notes("1.4.2", "2026-12-01", nullptr, "Steadier calls.")},
            {"installed_version", installed},
            {"latest_commit", "def4567"},
            {"latest_version", kLatest},
            {"locked_by_env", QJsonArray{}},
            {"manual_command", "docker compose pull && docker compose up -d"},
            {"notes", available ? QJsonArray{notes(kLatest, "2026-12-20", "high", "Monitoring and faster trunks.")}
                                : QJsonArray{}},
            {"status", available ? "available" : "up_to_date"}};
  }

  QJsonObject status() const {
    QJsonObject o{{"available", !upToDate()},      {"installed_version", installed}, {"rollback_pending", false},
                  {"self_upgrade", selfUpgrade()}, {"snapshots", QJsonArray{}},      {"upgrade_pending", pending}};
    if (!last.isEmpty()) o.insert(QStringLiteral("upgrade"), last);
    return o;
  }

  // One status read moves a running upgrade one phase on; after the last, the server restarts
  // (the next requests are dropped), and the read after that finds the upgrade ended.
  void advance() {
    if (pending) {
      pending = false;
      phase = 0;
    } else if (phase >= 0 && phase < 6) {
      ++phase;
    } else if (phase == 6) {
      phase = 7;
      drops = s->state().value(QStringLiteral("upgrades.restart_drops"), 6).toInt();
      return;
    } else if (phase == 7) {
      phase = -1;
      const QString result = s->state().value(QStringLiteral("upgrades.result"), QStringLiteral("done")).toString();
      last.insert(QStringLiteral("result"), result);
      last.insert(QStringLiteral("detail"), result == u"done" ? QString() : QStringLiteral("migration failed  "));
      if (result == u"done") installed = QLatin1String(kLatest);
      return;
    }
    if (phase >= 0 && phase < 7) last.insert(QStringLiteral("phase"), QLatin1String(kPhases[phase]));
  }
};

const ModuleRegistry::Add kAdminUpgrades([](DevServer& server) {
  auto up = std::make_shared<Upgrades>();
  up->s = &server;
  server.addResetHook([up] {
    DevServer* s = up->s;
    *up = Upgrades{};
    up->s = s;
  });
  DevServer* s = &server;
  // Dropped while restarting, 401 / 403 by the grants, 404 / 405 for a server too old.
  auto refused = [s, up](const Request& r, bool write, bool available) -> std::optional<Reply> {
    if (up->drops > 0) {
      --up->drops;
      Reply drop;
      drop.drop = true;
      return drop;
    }
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"));
    if (s->state().value(QStringLiteral("upgrades.interface")).toString() == u"none")
      return available ? Reply::problem(405, QStringLiteral("VELK-METHOD-NOT-ALLOWED")) : Reply::problem(404);
    const bool operate = holdsSystem(*s, user, "system.operations:write");
    if (write ? !operate : !(operate || holdsSystem(*s, user, "system.settings:read")))
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    return std::nullopt;
  };
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/system/upgrades"),
                    [s, up, refused](const Request& r) {
                      if (auto no = refused(r, false, false)) return *no;
                      QVariantMap& st = s->state();
                      st.insert(QStringLiteral("upgrades.status_reads"),
                                st.value(QStringLiteral("upgrades.status_reads")).toInt() + 1);
                      up->advance();
                      QJsonObject status = up->status();
                      if (st.value(QStringLiteral("upgrades.broken_status")).toBool())
                        status.remove(QStringLiteral("snapshots"));
                      return Reply::json(status);
                    });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/system/upgrades/available"),
                    [up, refused](const Request& r) {
                      if (auto no = refused(r, false, true)) return *no;
                      return Reply::json(up->check());
                    });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/system/upgrades/check"),
                    [up, refused](const Request& r) {
                      if (auto no = refused(r, true, false)) return *no;
                      up->checkedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
                      return Reply::json(up->check());
                    });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/system/upgrades/upgrade"), [up, refused](const Request& r) {
        if (auto no = refused(r, true, false)) return *no;
        const QJsonValue version = r.json().value(QStringLiteral("version"));
        if (!version.isString())
          return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("version"));
        if (up->pending || up->phase >= 0)
          return Reply::problem(409, QStringLiteral("VELK-UPGRADE-PENDING"), QStringLiteral("An upgrade is pending"));
        if (version.toString() != QLatin1String(kLatest) || up->upToDate())
          return Reply::problem(404, QStringLiteral("VELK-UPGRADE-NOT-AVAILABLE"), QStringLiteral("No such release"));
        up->pending = true;
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        up->last = QJsonObject{{"detail", ""},           {"from_version", up->installed}, {"phase", "requested"},
                               {"requested_by", r.user}, {"result", QJsonValue()},        {"started_at", now},
                               {"updated_at", now},      {"version", version.toString()}};
        return Reply::json(QJsonObject{{"requested", true}, {"requested_at", now}, {"version", version.toString()}});
      });
});

}  // namespace
}  // namespace tarn::devserver
