// The user's call assistant on the stand-in server: its settings, figures, pause, templates,
// the commands to a live screening, the activity token, and a player of screening events.
//
//   GET  /api/v1/me/assistant                 the settings (with the policy as "effective")
//   PUT  /api/v1/me/assistant                 If-Match "v<version>" (428 without, 412 stale); the
//        13 update keys, each null or absent = unchanged; bumps the version. Refusals (403):
//        "VELK-SCREEN-NOT-ALLOWED" switching on without personal_assistant, "VELK-SCREEN-MODE-NOT-ALLOWED"
//        a mode outside allowed_modes, "VELK-SCREEN-LOCKED" switching off or changing the mode
//        while locked_by_admin, "VELK-SCREEN-AI-OFF" every write while state "assistant.ai_off"
//   GET  /api/v1/me/assistant/stats?utc_offset_minutes=<integer, required>
//   POST /api/v1/me/assistant/pause           {for: "one_hour"|"until_tomorrow", utc_offset_minutes}
//   POST /api/v1/me/assistant/resume
//   POST /api/v1/me/assistant/templates/apply {existing_customers, new_enquiries, template_id}: one
//        template per mode (kTemplates); an unknown one 404 "VELK-SCREEN-TEMPLATE-NOT-FOUND"
//   POST /api/v1/me/assistant/sessions/:id/commands  {answer_id, block_days, cmd, cmd_id, device,
//        extension, how, mode, question_id, text}: {cmd_id, duplicate, reason?, status}; status
//        "accepted" or "ignored" with reason "decided" | "filtered" | "not_waiting" | "ended"
//        (the call is going to voicemail); an unknown or ended screening 404; the ids are matched
//        as written (the server's are lower case). An accepted command publishes screening.ack.
//   PUT  /api/v1/me/assistant/activity-token  {device_key, token, environment, kind}
//   DELETE /api/v1/me/assistant/activity-token/:key[?session_id=]
// State: "assistant.absent" true -> every route above answers 404 without a code (an old
// server); "assistant.ai_off" as above; "assistant.stats.fail" -> stats answer 500.
//
// Control (JSON bodies):
//   POST /_control/assistant/settings {settings?, policy?, stats?}: merged into every user's
//        assistant (and the one a user gets first)
//   POST /_control/assistant/play {user?, events: [{type, data, delay_ms?}]}: publishes the
//        events in order on the topic "screening" (to that user only when given), each after its
//        delay; the screenings they name become live screenings (answered -> live, a state
//        "waiting_owner" or ask_owner -> waiting for an answer, ringing_owner/connected_owner ->
//        decided, voicemail -> going to voicemail, ended -> ended). Data goes out as given, so a
//        script may hold duplicates, gaps, upper-case ids and wrong kinds.
//   POST /_control/assistant/screening {session_id, filtered?}: a live screening without events
//   GET  /_control/assistant/commands  every command body received, oldest first
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QTimeZone>
#include <QtCore/QTimer>

#include <memory>

namespace tarn::devserver {
namespace {

const QStringList kModes = {QStringLiteral("screen"), QStringLiteral("dnd"), QStringLiteral("business"),
                            QStringLiteral("spam_only"), QStringLiteral("auto")};
// The template that starts each mode, in the order of kModes.
const QStringList kTemplates = {QStringLiteral("tpl-screen"), QStringLiteral("tpl-dnd"), QStringLiteral("tpl-business"),
                                QStringLiteral("tpl-spam-only"), QStringLiteral("tpl-auto")};

QJsonObject defaultPolicy() {
  return QJsonObject{{"allowed_modes", QJsonArray::fromStringList(kModes)},
                     {"disclosure", true},
                     {"disclosure_forced", false},
                     {"locked_by_admin", false},
                     {"max_turns", 8},
                     {"minutes_cap", 300},
                     {"paused", false},
                     {"personal_assistant", true},
                     {"personal_designer", true},
                     {"ring_seconds", 20},
                     {"screen_colleagues", false}};
}

QJsonObject defaultSettings() {
  return QJsonObject{{"context_note", ""},
                     {"disclosure", true},
                     {"enabled", true},
                     {"follow_caller", false},
                     {"id", "asst-1"},
                     {"kind", "personal"},
                     {"language", "en"},
                     {"max_turns", 6},
                     {"mode", "screen"},
                     {"name", "Tessa"},
                     {"notify_push", true},
                     {"paused_until", QJsonValue::Null},
                     {"persona", "friendly"},
                     {"ring_seconds", 20},
                     {"screen_colleagues", false},
                     {"template", "tpl-screen"},
                     {"translate_runtime", false},
                     {"version", 3},
                     {"voice", "aria"}};
}

QJsonObject defaultStats() {
  return QJsonObject{{"budget", "ok"},
                     {"minutes_cap", 300},
                     {"month_minutes", 42},
                     {"today", 3},
                     {"today_by_action", QJsonObject{{"take_message", 1}, {"decline_and_block", 1}}},
                     {"unread", 2}};
}

struct Assistant {
  QJsonObject settings;  // without "effective"
  QJsonObject policy;
  QJsonObject stats;  // without enabled, mode, paused_until (taken from the settings)
};

struct Screening {
  QString user;
  bool ended = false;
  bool decided = false;
  bool filtered = false;
  bool voicemail = false;
  bool waiting = false;  // a question waits for the user's answer
  int seq = 0;
  QHash<QString, QJsonObject> replies;  // cmd_id -> the reply it got
};

struct Data {
  QJsonObject base = defaultSettings();
  QJsonObject basePolicy = defaultPolicy();
  QJsonObject baseStats = defaultStats();
  QHash<QString, Assistant> users;
  QHash<QString, Screening> screenings;  // by session id as sent
  QJsonArray commands;
  quint64 epoch = 0;  // a reset stops a script that still plays
};

QJsonObject merged(QJsonObject into, const QJsonObject& from) {
  for (auto it = from.begin(); it != from.end(); ++it) into.insert(it.key(), it.value());
  return into;
}

Assistant& assistantOf(Data& d, const QString& user) {
  auto it = d.users.find(user);
  if (it == d.users.end()) it = d.users.insert(user, Assistant{d.base, d.basePolicy, d.baseStats});
  return *it;
}

QJsonObject settingsJson(const Assistant& a) {
  QJsonObject o = a.settings;
  o.insert(QStringLiteral("effective"), a.policy);
  return o;
}

Reply settingsReply(const Assistant& a) { return Reply::json(settingsJson(a)); }

void bumpVersion(Assistant& a) {
  a.settings.insert(QStringLiteral("version"), a.settings.value(QStringLiteral("version")).toInteger() + 1);
}

Reply forbidden(const char* code) { return Reply::problem(403, QString::fromLatin1(code)); }

// The refusals every write passes; `enabled` and `mode` are what the write would leave.
std::optional<Reply> refused(DevServer& s, const Assistant& a, bool enabled, const QString& mode) {
  if (s.state().value(QStringLiteral("assistant.ai_off")).toBool()) return forbidden("VELK-SCREEN-AI-OFF");
  const bool wasEnabled = a.settings.value(QStringLiteral("enabled")).toBool();
  if (enabled && !wasEnabled && !a.policy.value(QStringLiteral("personal_assistant")).toBool())
    return forbidden("VELK-SCREEN-NOT-ALLOWED");
  if (!a.policy.value(QStringLiteral("allowed_modes")).toArray().contains(mode))
    return forbidden("VELK-SCREEN-MODE-NOT-ALLOWED");
  if (a.policy.value(QStringLiteral("locked_by_admin")).toBool() &&
      ((!enabled && wasEnabled) || mode != a.settings.value(QStringLiteral("mode")).toString()))
    return forbidden("VELK-SCREEN-LOCKED");
  return std::nullopt;
}

// Each command's fields and the kinds they take; the two ids and the device are required.
const std::initializer_list<Field> kCommandFields = {
    {"answer_id", QJsonValue::String},    {"block_days", QJsonValue::Double},   {"cmd", QJsonValue::String, true},
    {"cmd_id", QJsonValue::String, true}, {"device", QJsonValue::String, true}, {"extension", QJsonValue::String},
    {"how", QJsonValue::String},          {"mode", QJsonValue::String},         {"question_id", QJsonValue::String},
    {"text", QJsonValue::String}};

QJsonObject commandReply(const QString& cmdId, const QString& status, const QString& reason = {}) {
  QJsonObject o{{"cmd_id", cmdId}, {"duplicate", false}, {"status", status}};
  if (!reason.isEmpty()) o.insert(QStringLiteral("reason"), reason);
  return o;
}

// What a played event tells the server about its screening.
void track(Data& d, const QString& user, const QString& type, const QJsonObject& data) {
  const QString id = data.value(QStringLiteral("session_id")).toString();
  if (id.isEmpty()) return;
  Screening& sc = d.screenings[id];
  if (!user.isEmpty()) sc.user = user;
  sc.seq = std::max(sc.seq, data.value(QStringLiteral("seq")).toInt());
  if (type == u"screening.ended") {
    sc.ended = sc.decided = true;
    sc.waiting = false;
  } else if (type == u"screening.ask_owner") {
    sc.waiting = true;
  } else if (type == u"screening.ask_owner_resolved") {
    sc.waiting = false;
  } else if (type == u"screening.state") {
    const QString state = data.value(QStringLiteral("state")).toString();
    sc.waiting = state == u"waiting_owner";
    if (state == u"ringing_owner" || state == u"connected_owner") sc.decided = true;
    if (state == u"voicemail") sc.voicemail = sc.decided = true;
    if (state == u"ended") sc.ended = sc.decided = true;
  }
}

void playFrom(DevServer* s, std::shared_ptr<Data> d, quint64 epoch, QString user, QJsonArray events, int index) {
  if (epoch != d->epoch || index >= events.size()) return;
  const QJsonObject e = events.at(index).toObject();
  const int delay = std::clamp(e.value(QStringLiteral("delay_ms")).toInt(), 0, 60000);
  QTimer::singleShot(delay, s, [s, d, epoch, user, events, index, e] {
    if (epoch != d->epoch) return;
    const QString type = e.value(QStringLiteral("type")).toString();
    const QJsonObject data = e.value(QStringLiteral("data")).toObject();
    track(*d, user, type, data);
    s->publishEvent(type, data, user.isEmpty() ? QStringList() : QStringList{user});
    playFrom(s, d, epoch, user, events, index + 1);
  });
}

Reply onCommand(DevServer& s, Data& d, const Request& r, const QString& user) {
  const QJsonObject body = r.json();
  if (const auto wrong = wrongFields(body, kCommandFields)) return *wrong;
  const QString cmd = body.value(QStringLiteral("cmd")).toString();
  static const QStringList kCommands = {QStringLiteral("take"), QStringLiteral("answer"), QStringLiteral("reject"),
                                        QStringLiteral("forward"), QStringLiteral("say")};
  if (!kCommands.contains(cmd))
    return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("cmd"),
                               QStringLiteral("unknown command"));
  const QString id = r.params.value(QStringLiteral("id"));
  d.commands.append(body);
  auto it = d.screenings.find(id);
  if (it == d.screenings.end() || it->ended || (!it->user.isEmpty() && it->user != user))
    return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such screening"));
  Screening& sc = *it;
  const QString cmdId = body.value(QStringLiteral("cmd_id")).toString();
  if (const auto seen = sc.replies.find(cmdId); seen != sc.replies.end()) {
    QJsonObject again = *seen;
    again.insert(QStringLiteral("duplicate"), true);
    return Reply::json(again);
  }
  QJsonObject reply;
  const bool decides = cmd != u"say" && !(cmd == u"answer" && body.value(QStringLiteral("answer_id")).isNull());
  if (sc.filtered)
    reply = commandReply(cmdId, QStringLiteral("ignored"), QStringLiteral("filtered"));
  else if (sc.voicemail)
    reply = commandReply(cmdId, QStringLiteral("ignored"), QStringLiteral("ended"));
  else if (sc.decided)
    reply = commandReply(cmdId, QStringLiteral("ignored"), QStringLiteral("decided"));
  else if (cmd == u"answer" && !sc.waiting)
    reply = commandReply(cmdId, QStringLiteral("ignored"), QStringLiteral("not_waiting"));
  else
    reply = commandReply(cmdId, QStringLiteral("accepted"));
  const bool accepted = reply.value(QStringLiteral("status")).toString() == u"accepted";
  if (accepted && decides) sc.decided = true;
  if (accepted && cmd == u"answer") sc.waiting = false;
  sc.replies.insert(cmdId, reply);
  QJsonObject ack{{"session_id", id}, {"seq", ++sc.seq}, {"cmd_id", cmdId}, {"accepted", accepted}};
  if (reply.contains(QStringLiteral("reason"))) ack.insert(QStringLiteral("reason"), reply.value("reason"));
  s.publishEvent(QStringLiteral("screening.ack"), ack, QStringList{user});
  return Reply::json(reply);
}

const ModuleRegistry::Add kAssistant([](DevServer& server) {
  DevServer* s = &server;
  auto d = std::make_shared<Data>();
  server.addResetHook([d] {
    const quint64 epoch = d->epoch + 1;
    *d = Data{};
    d->epoch = epoch;
  });

  // Every user route: the token's user, or the refusal that comes first.
  auto route = [s, d](const QString& method, const QString& pattern,
                      std::function<Reply(const Request&, Assistant&, const QString& user)> handle) {
    s->addHandler(method, pattern, [s, d, handle](const Request& r) {
      const QString user = s->bearerUser(r);
      if (user.isEmpty()) return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
      if (s->state().value(QStringLiteral("assistant.absent")).toBool()) return Reply::problem(404);
      return handle(r, assistantOf(*d, user), user);
    });
  };

  route(QStringLiteral("GET"), QStringLiteral("/api/v1/me/assistant"),
        [](const Request&, Assistant& a, const QString&) { return settingsReply(a); });

  route(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/assistant"),
        [s](const Request& r, Assistant& a, const QString&) {
          const QJsonObject body = r.json();
          if (const auto wrong = wrongFields(body, {{"context_note", QJsonValue::String},
                                                    {"disclosure", QJsonValue::Bool},
                                                    {"enabled", QJsonValue::Bool},
                                                    {"follow_caller", QJsonValue::Bool},
                                                    {"language", QJsonValue::String},
                                                    {"max_turns", QJsonValue::Double},
                                                    {"mode", QJsonValue::String},
                                                    {"notify_push", QJsonValue::Bool},
                                                    {"persona", QJsonValue::String},
                                                    {"ring_seconds", QJsonValue::Double},
                                                    {"screen_colleagues", QJsonValue::Bool},
                                                    {"translate_runtime", QJsonValue::Bool},
                                                    {"voice", QJsonValue::String}}))
            return *wrong;
          const QJsonValue mode = body.value(QStringLiteral("mode"));
          if (mode.isString() && !kModes.contains(mode.toString()))
            return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("mode"),
                                       QStringLiteral("unknown variant"));
          if (const auto stale = staleWrite(r, a.settings.value(QStringLiteral("version")).toInteger())) return *stale;
          const bool enabled = body.value(QStringLiteral("enabled")).isBool()
                                   ? body.value(QStringLiteral("enabled")).toBool()
                                   : a.settings.value(QStringLiteral("enabled")).toBool();
          const QString newMode =
              mode.isString() ? mode.toString() : a.settings.value(QStringLiteral("mode")).toString();
          if (const auto no = refused(*s, a, enabled, newMode)) return *no;
          if (newMode != a.settings.value(QStringLiteral("mode")).toString())
            a.settings.insert(QStringLiteral("template"), QString());
          // A null or absent key leaves its value as it is.
          for (auto it = body.begin(); it != body.end(); ++it)
            if (!it.value().isNull() && a.settings.contains(it.key())) a.settings.insert(it.key(), it.value());
          bumpVersion(a);
          return settingsReply(a);
        });

  route(QStringLiteral("GET"), QStringLiteral("/api/v1/me/assistant/stats"),
        [s](const Request& r, Assistant& a, const QString&) {
          bool ok = false;
          r.queryValue(QStringLiteral("utc_offset_minutes")).toInt(&ok);
          if (!ok)
            return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("utc_offset_minutes"),
                                       QStringLiteral("required: integer"));
          if (s->state().value(QStringLiteral("assistant.stats.fail")).toBool())
            return Reply::problem(500, QStringLiteral("VELK-INTERNAL"));
          QJsonObject o = a.stats;
          o.insert(QStringLiteral("enabled"), a.settings.value(QStringLiteral("enabled")));
          o.insert(QStringLiteral("mode"), a.settings.value(QStringLiteral("mode")));
          o.insert(QStringLiteral("paused_until"), a.settings.value(QStringLiteral("paused_until")));
          return Reply::json(o);
        });

  route(QStringLiteral("POST"), QStringLiteral("/api/v1/me/assistant/pause"),
        [s](const Request& r, Assistant& a, const QString&) {
          const QJsonObject body = r.json();
          if (const auto wrong = wrongFields(
                  body, {{"for", QJsonValue::String, true}, {"utc_offset_minutes", QJsonValue::Double, true}}))
            return *wrong;
          const QString span = body.value(QStringLiteral("for")).toString();
          if (span != u"one_hour" && span != u"until_tomorrow")
            return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("for"),
                                       QStringLiteral("unknown variant"));
          if (s->state().value(QStringLiteral("assistant.ai_off")).toBool()) return forbidden("VELK-SCREEN-AI-OFF");
          if (a.policy.value(QStringLiteral("locked_by_admin")).toBool()) return forbidden("VELK-SCREEN-LOCKED");
          const QDateTime now = QDateTime::currentDateTimeUtc();
          QDateTime until = now.addSecs(3600);
          if (span == u"until_tomorrow") {
            // 08:00 tomorrow in the user's own time.
            const int offset = std::clamp(body.value(QStringLiteral("utc_offset_minutes")).toInt(), -900, 900) * 60;
            const QDateTime local = now.toOffsetFromUtc(offset);
            until = QDateTime(local.date().addDays(1), QTime(8, 0), QTimeZone(offset)).toUTC();
          }
          a.settings.insert(QStringLiteral("paused_until"), until.toString(Qt::ISODate));
          a.policy.insert(QStringLiteral("paused"), true);
          bumpVersion(a);
          return settingsReply(a);
        });

  route(QStringLiteral("POST"), QStringLiteral("/api/v1/me/assistant/resume"),
        [s](const Request&, Assistant& a, const QString&) {
          if (s->state().value(QStringLiteral("assistant.ai_off")).toBool()) return forbidden("VELK-SCREEN-AI-OFF");
          a.settings.insert(QStringLiteral("paused_until"), QJsonValue::Null);
          a.policy.insert(QStringLiteral("paused"), false);
          bumpVersion(a);
          return settingsReply(a);
        });

  route(QStringLiteral("POST"), QStringLiteral("/api/v1/me/assistant/templates/apply"),
        [s](const Request& r, Assistant& a, const QString&) {
          const QJsonObject body = r.json();
          if (const auto wrong = wrongFields(body, {{"existing_customers", QJsonValue::String},
                                                    {"new_enquiries", QJsonValue::String},
                                                    {"template_id", QJsonValue::String, true}}))
            return *wrong;
          const int index = kTemplates.indexOf(body.value(QStringLiteral("template_id")).toString());
          if (index < 0) return Reply::problem(404, QStringLiteral("VELK-SCREEN-TEMPLATE-NOT-FOUND"));
          if (const auto no = refused(*s, a, a.settings.value(QStringLiteral("enabled")).toBool(), kModes.at(index)))
            return *no;
          a.settings.insert(QStringLiteral("mode"), kModes.at(index));
          a.settings.insert(QStringLiteral("template"), kTemplates.at(index));
          bumpVersion(a);
          return settingsReply(a);
        });

  route(QStringLiteral("POST"), QStringLiteral("/api/v1/me/assistant/sessions/:id/commands"),
        [s, d](const Request& r, Assistant&, const QString& user) { return onCommand(*s, *d, r, user); });

  route(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/assistant/activity-token"),
        [](const Request& r, Assistant&, const QString&) {
          const QJsonObject body = r.json();
          if (const auto wrong = wrongFields(body, {{"device_key", QJsonValue::String, true},
                                                    {"token", QJsonValue::String, true},
                                                    {"environment", QJsonValue::String},
                                                    {"kind", QJsonValue::String}}))
            return *wrong;
          return Reply::json(QJsonObject{{"ok", true}});
        });
  route(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/assistant/activity-token/:key"),
        [](const Request&, Assistant&, const QString&) {
          Reply reply;
          reply.status = 204;
          return reply;
        });

  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/assistant/settings"),
                           [d](const Request& r) {
                             const QJsonObject body = r.json();
                             const QJsonObject settings = body.value(QStringLiteral("settings")).toObject();
                             const QJsonObject policy = body.value(QStringLiteral("policy")).toObject();
                             const QJsonObject stats = body.value(QStringLiteral("stats")).toObject();
                             d->base = merged(d->base, settings);
                             d->basePolicy = merged(d->basePolicy, policy);
                             d->baseStats = merged(d->baseStats, stats);
                             for (Assistant& a : d->users) {
                               a.settings = merged(a.settings, settings);
                               a.policy = merged(a.policy, policy);
                               a.stats = merged(a.stats, stats);
                             }
                             return Reply::json(QJsonObject{{"ok", true}});
                           });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/assistant/play"),
                           [s, d](const Request& r) {
                             const QJsonObject body = r.json();
                             const QJsonArray events = body.value(QStringLiteral("events")).toArray();
                             playFrom(s, d, d->epoch, body.value(QStringLiteral("user")).toString(), events, 0);
                             return Reply::json(QJsonObject{{"queued", events.size()}});
                           });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/assistant/screening"),
                           [d](const Request& r) {
                             const QJsonObject body = r.json();
                             Screening& sc = d->screenings[body.value(QStringLiteral("session_id")).toString()];
                             sc.filtered = body.value(QStringLiteral("filtered")).toBool();
                             return Reply::json(QJsonObject{{"ok", true}});
                           });
  server.addControlHandler(QStringLiteral("GET"), QStringLiteral("/_control/assistant/commands"),
                           [d](const Request&) { return Reply::json(d->commands); });
});

}  // namespace
}  // namespace tarn::devserver
