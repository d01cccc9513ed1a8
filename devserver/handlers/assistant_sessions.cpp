// The calls the user's AI assistant screened, on the stand-in server.
//
//   GET  /api/v1/me/assistant/sessions?cursor=&unread=true&call_id=&limit=
//        {"items": the kept screenings from the cursor on (an offset the server hands out), only
//         the call's when call_id is given, only the unread ones with unread=true, at most
//         `limit` (1..100, required); "next_cursor": text while more are left, else null}.
//         400 for a missing or bad limit or a cursor that is not one of the server's.
//   GET  /api/v1/me/assistant/sessions/:id   {session, transcript, turns, caller_language,
//        confidence, flagged_injection, whisper_result, feedback_action}; 404 for an unknown id
//   POST /api/v1/me/assistant/sessions/:id/read      {read: true} (400 otherwise): 204
//   POST /api/v1/me/assistant/sessions/read-all       {changed: how many were unread}
//   POST /api/v1/me/assistant/sessions/:id/feedback   {verdict: "correct"|"wrong", should_have:
//        text or null}: {session, suggestion}; a "wrong" verdict with a should_have suggests the
//        rule {condition "intent", condition_arg the call's intent, action should_have}.
// 401 without a valid bearer token.
//
// State (GET/POST /_control/state):
//   "assistant.sessions":       the screenings as the server sends them, newest first (rows are
//                               sent as kept, so a test may hold a malformed one)
//   "assistant.details":        {id: {transcript, flagged_injection, …}} merged into the detail
//   "assistant.sessions.fail":  true -> every request answers 500
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace tarn::devserver {
namespace {

const QString kSessions = QStringLiteral("assistant.sessions");

std::optional<Reply> refused(DevServer* s, const Request& r) {
  if (s->bearerUser(r).isEmpty())
    return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in"));
  if (s->state().value(QStringLiteral("assistant.sessions.fail")).toBool())
    return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Sessions failed"));
  return std::nullopt;
}

// The index of the kept screening with that id (matched as written), or -1.
int indexOf(const QVariantList& sessions, const QString& id) {
  for (int i = 0; i < sessions.size(); ++i)
    if (sessions[i].toMap().value(QStringLiteral("id")).toString() == id) return i;
  return -1;
}

QJsonObject detailOf(DevServer* s, const QVariantMap& session) {
  const QString id = session.value(QStringLiteral("id")).toString();
  QJsonObject detail{{"caller_language", "en"},
                     {"confidence", 0.9},
                     {"feedback_action", QJsonValue()},
                     {"flagged_injection", false},
                     {"session", QJsonObject::fromVariantMap(session)},
                     {"transcript", QJsonArray()},
                     {"turns", 0},
                     {"whisper_result", ""}};
  const QVariantMap extra = s->state().value(QStringLiteral("assistant.details")).toMap().value(id).toMap();
  for (auto it = extra.begin(); it != extra.end(); ++it) detail.insert(it.key(), QJsonValue::fromVariant(it.value()));
  if (!extra.contains(QStringLiteral("turns")))
    detail.insert(QStringLiteral("turns"), detail.value(QStringLiteral("transcript")).toArray().size());
  return detail;
}

const ModuleRegistry::Add kAssistantSessions([](DevServer& server) {
  DevServer* s = &server;
  const QString base = QStringLiteral("/api/v1/me/assistant/sessions");

  server.addHandler(QStringLiteral("GET"), base, [s](const Request& r) {
    if (auto no = refused(s, r)) return *no;
    const QString callId = r.queryValue(QStringLiteral("call_id"));
    const bool unread = r.queryValue(QStringLiteral("unread")) == u"true";
    bool limitOk = false;
    const int limit = r.queryValue(QStringLiteral("limit")).toInt(&limitOk);
    if (!limitOk || limit < 1 || limit > 100)
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("limit"),
                                 QStringLiteral("1 to 100"));
    int from = 0;
    const QString cursor = r.queryValue(QStringLiteral("cursor"));
    if (!cursor.isEmpty()) {
      bool ok = false;
      from = cursor.startsWith(u"c") ? cursor.mid(1).toInt(&ok) : -1;
      if (!ok || from < 0)
        return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("cursor"),
                                   QStringLiteral("not a cursor"));
    }
    QList<QJsonObject> matching;
    for (const QVariant& v : s->state().value(kSessions).toList()) {
      const QVariantMap m = v.toMap();
      if (!callId.isEmpty() && m.value(QStringLiteral("call_id")).toString() != callId) continue;
      if (unread && m.value(QStringLiteral("is_read")).toBool()) continue;
      matching.append(QJsonObject::fromVariantMap(m));
    }
    QJsonArray items;
    for (int i = from; i < matching.size() && items.size() < limit; ++i) items.append(matching[i]);
    const int next = from + int(items.size());
    return Reply::json(
        QJsonObject{{QStringLiteral("items"), items},
                    {QStringLiteral("next_cursor"),
                     next < matching.size() ? QJsonValue(QStringLiteral("c%1").arg(next)) : QJsonValue()}});
  });

  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("/read-all"), [s](const Request& r) {
    if (auto no = refused(s, r)) return *no;
    QVariantList sessions = s->state().value(kSessions).toList();
    int changed = 0;
    for (QVariant& v : sessions) {
      QVariantMap m = v.toMap();
      if (m.value(QStringLiteral("is_read")).toBool()) continue;
      m.insert(QStringLiteral("is_read"), true);
      v = m;
      ++changed;
    }
    s->state().insert(kSessions, sessions);
    return Reply::json(QJsonObject{{QStringLiteral("changed"), changed}});
  });

  server.addHandler(QStringLiteral("GET"), base + QStringLiteral("/:id"), [s](const Request& r) {
    if (auto no = refused(s, r)) return *no;
    const QVariantList sessions = s->state().value(kSessions).toList();
    const int i = indexOf(sessions, r.params.value(QStringLiteral("id")));
    if (i < 0) return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such screening"));
    return Reply::json(detailOf(s, sessions[i].toMap()));
  });

  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("/:id/read"), [s](const Request& r) {
    if (auto no = refused(s, r)) return *no;
    if (r.json().value(QStringLiteral("read")) != QJsonValue(true))
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("read"),
                                 QStringLiteral("must be true"));
    QVariantList sessions = s->state().value(kSessions).toList();
    const int i = indexOf(sessions, r.params.value(QStringLiteral("id")));
    if (i < 0) return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such screening"));
    QVariantMap m = sessions[i].toMap();
    m.insert(QStringLiteral("is_read"), true);
    sessions[i] = m;
    s->state().insert(kSessions, sessions);
    Reply done;
    done.status = 204;
    return done;
  });

  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("/:id/feedback"), [s](const Request& r) {
    if (auto no = refused(s, r)) return *no;
    const QJsonObject body = r.json();
    if (auto wrong = wrongFields(body, {{"verdict", QJsonValue::String, true}, {"should_have", QJsonValue::String}}))
      return *wrong;
    const QString verdict = body.value(QStringLiteral("verdict")).toString();
    if (verdict != u"correct" && verdict != u"wrong")
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("verdict"),
                                 QStringLiteral("correct or wrong"));
    if (!body.contains(QStringLiteral("should_have")))
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("should_have"),
                                 QStringLiteral("is missing"));
    QVariantList sessions = s->state().value(kSessions).toList();
    const int i = indexOf(sessions, r.params.value(QStringLiteral("id")));
    if (i < 0) return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such screening"));
    QVariantMap m = sessions[i].toMap();
    m.insert(QStringLiteral("feedback"), verdict);
    sessions[i] = m;
    s->state().insert(kSessions, sessions);
    const QJsonValue shouldHave = body.value(QStringLiteral("should_have"));
    QJsonValue suggestion;
    if (verdict == u"wrong" && shouldHave.isString())
      suggestion = QJsonObject{{"action", shouldHave},  {"action_arg", QJsonValue()},
                               {"condition", "intent"}, {"condition_arg", m.value(QStringLiteral("intent")).toString()},
                               {"enabled", true},       {"position", QJsonValue()}};
    return Reply::json(QJsonObject{{"session", QJsonObject::fromVariantMap(m)}, {"suggestion", suggestion}});
  });
});

}  // namespace
}  // namespace tarn::devserver
