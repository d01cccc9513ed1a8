// Flow notifications and approvals of the signed-in user on the stand-in server.
//
//   GET  /api/v1/me/flow-notifications?limit=   {"items": the first `limit` (1..50, default 50),
//                                                 "next_cursor": null, or "more" when more are kept}
//   GET  /api/v1/me/flow-notifications/counts   {"open_approvals": approvals in state "open",
//                                                 "unread": notices whose read_at is null}
//   POST /api/v1/me/flow-notifications/:id/read   204; read_at becomes now; 404 unknown
//   POST /api/v1/me/flow-notifications/:id/answer {answer: string, comment: string|null,
//        via: string} -> the updated notification; 400 malformed, 404 unknown, 409 when the
//        notification has no approval or it is no longer open, 422 when no button has that id or
//        a comment is sent where none is allowed
// Every route answers 401 without a valid bearer token.
//
// State (GET/POST /_control/state):
//   "flow.notifications":  the notifications as the server sends them (set by a test)
//   "flow.fail":           the next N list requests answer 500
//   "flow.refuse_read":    true -> every mark-read answers 500
//   "flow.refuse_answer":  true -> every answer answers 500
//   "flow.answer_delay_ms": milliseconds each answer waits before it is answered
//   "flow.answers":        the answer bodies received with their id, oldest first (read-only)
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace tarn::devserver {
namespace {

Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }
Reply notFound() {
  return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such notification"));
}

const QString kKey = QStringLiteral("flow.notifications");

const ModuleRegistry::Add kFlowNotifications([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/flow-notifications"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    QVariantMap& st = s->state();
    const int failures = st.value(QStringLiteral("flow.fail")).toInt();
    if (failures > 0) {
      st.insert(QStringLiteral("flow.fail"), failures - 1);
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Notifications failed"));
    }
    const QString asked = r.queryValue(QStringLiteral("limit"));
    bool ok = true;
    const int limit = asked.isEmpty() ? 50 : asked.toInt(&ok);
    if (!ok || limit < 1 || limit > 50)
      return Reply::fieldProblem(400, QStringLiteral("VELK-INVALID"), QStringLiteral("limit"),
                                 QStringLiteral("1 to 50"));
    const QVariantList all = st.value(kKey).toList();
    QJsonArray items;
    for (int i = 0; i < all.size() && i < limit; ++i) items.append(QJsonObject::fromVariantMap(all[i].toMap()));
    return Reply::json(QJsonObject{
        {QStringLiteral("items"), items},
        {QStringLiteral("next_cursor"), all.size() > limit ? QJsonValue(QStringLiteral("more")) : QJsonValue()}});
  });

  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/me/flow-notifications/counts"), [s](const Request& r) {
        if (s->bearerUser(r).isEmpty()) return unauthorized();
        int open = 0;
        int unread = 0;
        for (const QVariant& v : s->state().value(kKey).toList()) {
          const QVariantMap m = v.toMap();
          if (m.value(QStringLiteral("read_at")).isNull()) ++unread;
          if (m.value(QStringLiteral("approval")).toMap().value(QStringLiteral("state")).toString() == u"open") ++open;
        }
        return Reply::json(QJsonObject{{QStringLiteral("open_approvals"), open}, {QStringLiteral("unread"), unread}});
      });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/me/flow-notifications/:id/read"),
                    [s](const Request& r) {
                      if (s->bearerUser(r).isEmpty()) return unauthorized();
                      QVariantMap& st = s->state();
                      if (st.value(QStringLiteral("flow.refuse_read")).toBool())
                        return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Not marked"));
                      QVariantList all = st.value(kKey).toList();
                      for (QVariant& v : all) {
                        QVariantMap m = v.toMap();
                        if (m.value(QStringLiteral("id")).toString() != r.params.value(QStringLiteral("id"))) continue;
                        if (m.value(QStringLiteral("read_at")).isNull())
                          m.insert(QStringLiteral("read_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
                        v = m;
                        st.insert(kKey, all);
                        Reply done;
                        done.status = 204;
                        return done;
                      }
                      return notFound();
                    });

  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/me/flow-notifications/:id/answer"), [s](const Request& r) {
        if (s->bearerUser(r).isEmpty()) return unauthorized();
        const QJsonObject body = r.json();
        if (auto bad = wrongFields(body, {{"answer", QJsonValue::String, true},
                                          {"comment", QJsonValue::String},
                                          {"via", QJsonValue::String, true}}))
          return *bad;
        QVariantMap& st = s->state();
        const QString id = r.params.value(QStringLiteral("id"));
        QVariantList answers = st.value(QStringLiteral("flow.answers")).toList();
        QVariantMap logged = body.toVariantMap();
        logged.insert(QStringLiteral("id"), id);
        answers.append(logged);
        st.insert(QStringLiteral("flow.answers"), answers);
        Reply failed = Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Not answered"));
        failed.delayMs = st.value(QStringLiteral("flow.answer_delay_ms")).toInt();
        if (st.value(QStringLiteral("flow.refuse_answer")).toBool()) return failed;
        QVariantList all = st.value(kKey).toList();
        for (QVariant& v : all) {
          QVariantMap m = v.toMap();
          if (m.value(QStringLiteral("id")).toString() != id) continue;
          QVariantMap approval = m.value(QStringLiteral("approval")).toMap();
          if (approval.isEmpty() || approval.value(QStringLiteral("state")).toString() != u"open")
            return Reply::problem(409, QStringLiteral("VELK-FLOW-NOT-OPEN"), QStringLiteral("Not open"));
          const QString answer = body.value(QStringLiteral("answer")).toString();
          const QVariantList buttons = approval.value(QStringLiteral("buttons")).toList();
          const bool known = std::any_of(buttons.begin(), buttons.end(), [&](const QVariant& b) {
            return b.toMap().value(QStringLiteral("id")).toString() == answer;
          });
          if (!known)
            return Reply::fieldProblem(422, QStringLiteral("VELK-FLOW-ANSWER"), QStringLiteral("answer"),
                                       QStringLiteral("no such button"));
          if (body.value(QStringLiteral("comment")).isString() &&
              !approval.value(QStringLiteral("allow_comment")).toBool())
            return Reply::fieldProblem(422, QStringLiteral("VELK-FLOW-COMMENT"), QStringLiteral("comment"),
                                       QStringLiteral("no comment allowed"));
          approval.insert(QStringLiteral("state"), QStringLiteral("answered"));
          approval.insert(QStringLiteral("answer"), answer);
          approval.insert(QStringLiteral("answered_by"), s->bearerUser(r));
          m.insert(QStringLiteral("approval"), approval);
          if (m.value(QStringLiteral("read_at")).isNull())
            m.insert(QStringLiteral("read_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
          v = m;
          st.insert(kKey, all);
          Reply done = Reply::json(QJsonObject::fromVariantMap(m));
          done.delayMs = failed.delayMs;
          return done;
        }
        return notFound();
      });
});

}  // namespace
}  // namespace tarn::devserver
