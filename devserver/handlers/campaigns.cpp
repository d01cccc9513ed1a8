// The outbound campaigns on the stand-in server, one set for all users (reset with the server).
//
//   GET  /api/v1/campaigns                     ?cursor &limit (1..200) -> {items: [DialerCampaign],
//                                              next_cursor}; "queues:read"
//   GET  /api/v1/campaigns/:id/live            the campaign's CampaignLiveStats; "queues:read"
//   POST /api/v1/campaigns/:id/<command>       start (draft, scheduled), pause (running), resume
//                                              (paused), stop (running, paused -> "stopped") ->
//                                              the changed campaign; 409 from another status;
//                                              "queues:write"
//   GET  /api/v1/message-campaigns             the same for MessageCampaign; "messaging:read"
//   POST /api/v1/message-campaigns/:id/<command>  the same; "messaging:write"
// 400 for a bad limit or cursor, 404 for no such campaign. Ids are single path segments.
//
// State: "campaigns.dialer" / "campaigns.message": the campaigns every reset starts from, in
// place of the defaults (a dialer campaign's live figures come from its "_progress" {total,
// dialled}, which is not listed); "campaigns.page_size": n: pages of at most n items.
// Faults, hangs, drops and the slow mode come from /_control/faults.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

// Key under which a dialer campaign carries its live figures inside the stored object. `dialer`
// writes it, `live` reads it and `listed` takes it out, so all three must use the same key.
const QString kProgress = QStringLiteral("_progress");

// Builds one stored dialer campaign. Only the id, name, status, mode and the two figures vary.
// `dialled` goes in twice: into "counts", which clients see, and next to `total` under
// `kProgress`, which only `live` uses.
QJsonObject dialer(const char* id, const char* name, const char* status, const char* mode, qint64 total,
                   qint64 dialled) {
  // Taken once so that "created_at" and "updated_at" are equal in a new campaign; `command` later
  // moves only "updated_at".
  const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  return {{"id", id},
          {"name", name},
          {"status", status},
          {"mode", mode},
          {"queue_id", "q-sales"},
          {"caller_extension_id", "ext-201"},
          {"pacing_ratio", 1.5},
          {"max_channels", 10},
          {"reserve_sc", 1},
          {"max_abandon_pct", 3.0},
          {"max_attempts", 3},
          {"retry_delay_s", 600},
          {"retry_delays", QJsonObject{{"busy", 300}, {"no_answer", 900}}},
          {"ring_timeout_s", 25},
          {"amd_enabled", true},
          {"machine_action", "hangup"},
          {"require_consent", false},
          {"blaster", QJsonObject{}},
          {"contact_window_start_min", 540},
          {"contact_window_end_min", 1080},
          {"windows", QJsonArray{QJsonObject{{"day", 1}, {"start_min", 540}, {"end_min", 1080}}}},
          {"timezone", "Europe/London"},
          {"counts", QJsonObject{{"dialled", int(dialled)}}},
          {"created_at", at},
          {"updated_at", at},
          {"version", 1},
          {kProgress, QJsonObject{{"total", total}, {"dialled", dialled}}}};
}

// The set covers the different starting states: cmp/1 can be paused or stopped, cmp-2 resumed or
// stopped, cmp-3 started. cmp-4 is "archived", a status `afterCommand` has no rule for, so every
// command on it gets 409.
QJsonArray defaultDialer() {
  // This id contains a slash, so it is found only when the route parameter arrives as "cmp/1",
  // with the slash decoded but still in one segment.
  return {dialer("cmp/1", "Winter renewals", "running", "predictive", 200, 50),
          dialer("cmp-2", "Lapsed members", "paused", "power", 80, 20),
          dialer("cmp-3", "Spring survey", "draft", "preview", 0, 0),
          dialer("cmp-4", "Robot test", "archived", "robocall", 0, 0)};
}

// Derives the sent figures from the three counts: total 10, pending 4, failed 2 gives sent 10 - 4
// = 6 and delivered 10 - 4 - 2 = 4. Pending plus failed must not exceed total, or delivered turns
// negative.
QJsonObject message(const char* id, const char* name, const char* status, int total, int pending, int failed) {
  const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  return {{"id", id},
          {"name", name},
          {"purpose", "marketing"},
          {"status", status},
          {"audience_ids", QJsonArray{"aud-1"}},
          {"steps", QJsonArray{QJsonObject{{"channel", "sms"}, {"body", "Our spring offers are here"}}}},
          {"counts", QJsonObject{{"total", total},
                                 {"pending", pending},
                                 {"sent", total - pending},
                                 {"delivered", total - pending - failed},
                                 {"read", 0},
                                 {"replied", 0},
                                 {"failed", failed},
                                 {"skipped", 0},
                                 {"opted_out", 0},
                                 {"cost_micros", 12000}}},
          {"rate_per_min", 60},
          {"max_retries", 2},
          {"retry_delay_s", 300},
          {"days_mask", 31},
          {"window_start_min", 540},
          {"window_end_min", 1080},
          {"timezone", "Europe/London"},
          {"currency", "GBP"},
          {"sms_segment_price_micros", 4000},
          {"created_at", at},
          {"updated_at", at},
          {"version", 1}};
}

// mc/1 repeats the slash case for the message routes. mc-2 has no recipients yet and waits in
// "scheduled", from which only start is allowed.
QJsonArray defaultMessage() {
  return {message("mc/1", "Spring offers", "running", 10, 4, 2),
          message("mc-2", "Opening hours", "scheduled", 0, 0, 0)};
}

// The status a command leads to from `status`; none when the command is not allowed there.
std::optional<QString> afterCommand(const QString& command, const QString& status) {
  // No rule accepts the status it leads to, so repeating a command is refused: a second start
  // finds "running" and yields none. A paused campaign needs resume, not start.
  if (command == u"start" && (status == u"draft" || status == u"scheduled")) return QStringLiteral("running");
  if (command == u"pause" && status == u"running") return QStringLiteral("paused");
  if (command == u"resume" && status == u"paused") return QStringLiteral("running");
  // "stopped" appears in no condition here, so a stopped campaign stays so until the lists are
  // loaded again.
  if (command == u"stop" && (status == u"running" || status == u"paused")) return QStringLiteral("stopped");
  return std::nullopt;
}

// Takes the campaign by value, so the key leaves only the copy and the stored campaign keeps its
// figures for `live`. Removing an absent key does nothing, which lets message campaigns pass
// through the same way.
QJsonObject listed(QJsonObject campaign) {
  campaign.remove(kProgress);
  return campaign;
}

// Holds both campaign lists and answers all the routes from them. Handlers reach the lists through
// `list`, so a status changed by `command` shows in the next `page` or `live` until a reset.
class CampaignsModule {
 public:
  explicit CampaignsModule(DevServer& server) : s_(&server) {}

  // Only marks the lists as stale; the next call of `list` replaces them.
  void reset() { loaded_ = false; }

  // Returns a reference to the stored array, loading both arrays on first use after a reset.
  // `voice` picks the dialer list, otherwise the message list.
  QJsonArray& list(bool voice) {
    // The seeds are read here and not in the reset hook, so a seed put into the state after a
    // reset still counts if it comes before the first request that needs a list. Later changes to
    // it wait for the next reset.
    if (!loaded_) {
      loaded_ = true;
      const QVariantMap& st = s_->state();
      dialer_ = st.contains(QStringLiteral("campaigns.dialer"))
                    ? QJsonArray::fromVariantList(st.value(QStringLiteral("campaigns.dialer")).toList())
                    : defaultDialer();
      message_ = st.contains(QStringLiteral("campaigns.message"))
                     ? QJsonArray::fromVariantList(st.value(QStringLiteral("campaigns.message")).toList())
                     : defaultMessage();
    }
    return voice ? dialer_ : message_;
  }

  // Serves one page with a cursor of "o" plus the index of the next item. With the four default
  // dialer campaigns and limit 3, the first page holds indexes 0 to 2 and gives "o3"; the second
  // holds index 3 and gives a null cursor.
  Reply page(const Request& r, bool voice) {
    if (!adminHoldsAny(*s_, r.user, {voice ? "queues:read" : "messaging:read"})) return adminForbidden();
    bool ok = true;
    // An absent limit reads as an empty text, which fails to convert, so the parameter is required
    // and has no default.
    const int limit = r.queryValue(QStringLiteral("limit")).toInt(&ok);
    if (!ok || limit < 1 || limit > 200)
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("limit"),
                                 QStringLiteral("limit must be 1..200"));
    const QString cursor = r.queryValue(QStringLiteral("cursor"));
    int from = 0;
    if (!cursor.isEmpty()) {
      // A cursor without the leading "o" becomes -1, and "o-2" converts to -2; both fail the check
      // below. "ox" fails through `ok`.
      from = cursor.startsWith(u'o') ? cursor.mid(1).toInt(&ok) : -1;
      if (!ok || from < 0)
        return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("cursor"),
                                   QStringLiteral("Unknown cursor"));
    }
    // Read on every request, unlike the seeds, so it takes effect without a reset. It can only
    // shorten a page: page size 2 with limit 50 gives 2 items.
    const int size = std::min(limit, s_->state().value(QStringLiteral("campaigns.page_size"), 200).toInt());
    const QJsonArray& all = list(voice);
    QJsonArray items;
    // A cursor beyond the end passes the checks and gives an empty last page.
    for (int i = from; i < all.size() && i < from + size; ++i) items.append(listed(all[i].toObject()));
    // An index works as a cursor because `command` replaces campaigns in place and never adds,
    // removes or reorders them.
    const bool more = from + size < all.size();
    return Reply::json(QJsonObject{
        {"items", items}, {"next_cursor", more ? QJsonValue(QStringLiteral("o%1").arg(from + size)) : QJsonValue()}});
  }

  // Mixes stored values with fixed ones: status, mode and progress follow the campaign, while
  // channels, pacing and call rates are the same for each.
  Reply live(const Request& r) {
    if (!adminHoldsAny(*s_, r.user, {"queues:read"})) return adminForbidden();
    for (const QJsonValue& v : list(true)) {
      const QJsonObject c = v.toObject();
      if (c.value(QStringLiteral("id")).toString() != r.params.value(QStringLiteral("id"))) continue;
      const QJsonObject p = c.value(kProgress).toObject();
      // A seeded campaign without progress figures reads as 0 here and below, so its remaining
      // count is 0 too.
      const qint64 total = p.value(QStringLiteral("total")).toInteger();
      const qint64 dialled = p.value(QStringLiteral("dialled")).toInteger();
      // For cmp/1 the progress is total 200, dialled 50, remaining 150. Pausing it turns "dialing"
      // to "idle" but leaves these figures alone.
      return Reply::json(QJsonObject{
          {"campaign_id", c.value(QStringLiteral("id"))},
          {"status", c.value(QStringLiteral("status"))},
          {"mode", c.value(QStringLiteral("mode"))},
          {"dialing", c.value(QStringLiteral("status")) == QStringLiteral("running") ? "active" : "idle"},
          {"at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
          {"channels", QJsonObject{{"active", 2},
                                   {"effective_max", 8},
                                   {"max", 10},
                                   {"reserve_sc", 1},
                                   {"trunk_active", 3},
                                   {"limit", "pacing"}}},
          {"pacing", QJsonObject{{"ratio", 1.5}, {"abandon_rate", 0.8}, {"agents_busy", 2}, {"agents_idle", 1}}},
          {"progress", QJsonObject{{"total", total}, {"dialled", dialled}, {"remaining", total - dialled}}},
          {"calls_per_minute", 6},
          {"asr", 0.42},
          {"acd_s", 95.5},
          {"calls", QJsonArray{}},
          {"series", QJsonArray{}},
          {"next_window", QJsonValue()}});
    }
    // Only the dialer list is searched, so a message campaign's id ends here as well.
    return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such campaign"));
  }

  // Applies one command to one campaign. The grant is checked first, then the command name, the id
  // and last the status, so a refusal at any step leaves the campaign unchanged.
  Reply command(const Request& r, bool voice) {
    if (!adminHoldsAny(*s_, r.user, {voice ? "queues:write" : "messaging:write"})) return adminForbidden();
    const QString command = r.params.value(QStringLiteral("command"));
    // Needed before the lookup because `afterCommand` also returns none for an unknown name, which
    // would otherwise be answered as a 409.
    if (command != u"start" && command != u"pause" && command != u"resume" && command != u"stop")
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such command"));
    QJsonArray& all = list(voice);
    for (auto it = all.begin(); it != all.end(); ++it) {
      // This is a copy, so the edits below reach the list only when it is assigned back through
      // the iterator.
      QJsonObject c = it->toObject();
      if (c.value(QStringLiteral("id")).toString() != r.params.value(QStringLiteral("id"))) continue;
      const std::optional<QString> next = afterCommand(command, c.value(QStringLiteral("status")).toString());
      if (!next)
        return Reply::problem(409, QStringLiteral("VELK-CAMPAIGN-STATE"),
                              QStringLiteral("The campaign cannot %1 now").arg(command));
      c.insert(QStringLiteral("status"), *next);
      // A seeded campaign without a version counts as 0 and becomes 1.
      c.insert(QStringLiteral("version"), c.value(QStringLiteral("version")).toInteger() + 1);
      c.insert(QStringLiteral("updated_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
      *it = c;
      // The stored object keeps the progress key; only the reply goes without it.
      return Reply::json(listed(c));
    }
    return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such campaign"));
  }

 private:
  DevServer* s_;
  // One flag covers both arrays, so they are always loaded together, whichever is asked for first.
  bool loaded_ = false;
  QJsonArray dialer_;
  QJsonArray message_;
};

// The hook and the handlers each hold a share of the one module, which keeps it alive after this
// function returns and makes them all work on the same lists.
const ModuleRegistry::Add kCampaigns([](DevServer& server) {
  auto m = std::make_shared<CampaignsModule>(server);
  server.addResetHook([m] { m->reset(); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/campaigns"),
                    [m](const Request& r) { return m->page(r, true); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/campaigns/:id/live"),
                    [m](const Request& r) { return m->live(r); });
  // The command is a route parameter, so one handler serves all four; `command` rejects other
  // names itself.
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/campaigns/:id/:command"),
                    [m](const Request& r) { return m->command(r, true); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/message-campaigns"),
                    [m](const Request& r) { return m->page(r, false); });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/message-campaigns/:id/:command"),
                    [m](const Request& r) { return m->command(r, false); });
});

}  // namespace
}  // namespace tarn::devserver
