// Step-up re-authentication of the signed-in user.
//
//   GET  /api/v1/auth/step-up  the policy: fixture "auth.step_up" without its "code"
//                              ({"required","window_secs","passkey","totp","password"}); 404
//                              when the fixture has none; 401 without a valid token
//   POST /api/v1/auth/step-up  {"password"?, "code"?} -> 204 when the given one is right (the
//                              user's password, or the fixture's "code"); 403
//                              VELK-STEPUP-WRONG-PASSWORD / VELK-STEPUP-WRONG-CODE; 400
//                              VELK-STEPUP-CODE-REQUIRED when neither was given, or only a
//                              password while the policy takes no password but a code
//
// State (POST /_control/state):
//   "step_up.policy":  replaces the fixture's policy (an object; null: no step-up, a 404)
//   "step_up.status":  every policy request answers this status (a server failure)
//   "step_up.policy_count", "step_up.verify_count": counters
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>

namespace tarn::devserver {
namespace {

void bump(DevServer& s, const char* counter) {
  QVariantMap& st = s.state();
  st.insert(QLatin1String(counter), st.value(QLatin1String(counter)).toInt() + 1);
}

QJsonObject auth(const DevServer& s) { return s.fixtureData().value(QStringLiteral("auth")).toObject(); }

// The fixture's policy with its code, or null when the server has no step-up.
QJsonValue policyOf(DevServer& s) {
  const auto replaced = s.state().constFind(QStringLiteral("step_up.policy"));
  if (replaced != s.state().cend()) return QJsonValue::fromVariant(*replaced);
  return auth(s).value(QStringLiteral("step_up"));
}

QJsonObject accountOf(const DevServer& s, const QString& userId) {
  for (const QJsonValue& v : auth(s).value(QStringLiteral("accounts")).toArray())
    if (v.toObject().value(QStringLiteral("id")).toString() == userId) return v.toObject();
  return {};
}

// A password reset replaces the fixture's password for the rest of the run.
QString passwordOf(DevServer& s, const QJsonObject& account) {
  const QVariant reset = s.state().value(QStringLiteral("password_reset.password.") +
                                         account.value(QStringLiteral("login")).toString().toLower());
  return reset.isValid() ? reset.toString() : account.value(QStringLiteral("password")).toString();
}

const ModuleRegistry::Add kStepUp([](DevServer& server) {
  DevServer* s = &server;

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/auth/step-up"), [s](const Request& r) {
    bump(*s, "step_up.policy_count");
    if (s->bearerUser(r).isEmpty())
      return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Unauthorized"));
    const QVariant status = s->state().value(QStringLiteral("step_up.status"));
    if (status.isValid())
      return Reply::problem(status.toInt(), QStringLiteral("VELK-TEST"), QStringLiteral("Step-up policy failed"));
    const QJsonValue policy = policyOf(*s);
    if (!policy.isObject()) return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No step-up"));
    QJsonObject reply = policy.toObject();
    reply.remove(QStringLiteral("code"));
    return Reply::json(reply);
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/step-up"), [s](const Request& r) {
    bump(*s, "step_up.verify_count");
    const QString userId = s->bearerUser(r);
    if (userId.isEmpty())
      return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Unauthorized"));
    const QJsonObject policy = policyOf(*s).toObject();
    const QJsonObject body = r.json();
    const QJsonValue password = body.value(QStringLiteral("password"));
    const QJsonValue code = body.value(QStringLiteral("code"));
    const bool takesPassword =
        policy.value(QStringLiteral("password")).toBool() || !policy.value(QStringLiteral("totp")).toBool();
    if (code.isString() && !code.toString().isEmpty()) {
      if (code.toString() != policy.value(QStringLiteral("code")).toString())
        return Reply::problem(403, QStringLiteral("VELK-STEPUP-WRONG-CODE"), QStringLiteral("Wrong code"));
      return Reply{204};
    }
    if (!password.isString() || password.toString().isEmpty() || !takesPassword)
      return Reply::problem(400, QStringLiteral("VELK-STEPUP-CODE-REQUIRED"), QStringLiteral("A code is required"));
    if (password.toString() != passwordOf(*s, accountOf(*s, userId)))
      return Reply::problem(403, QStringLiteral("VELK-STEPUP-WRONG-PASSWORD"), QStringLiteral("Wrong password"));
    return Reply{204};
  });
});

}  // namespace
}  // namespace tarn::devserver
