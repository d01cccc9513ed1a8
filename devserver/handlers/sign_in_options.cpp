// What the stand-in server offers before sign-in besides a password, and its password reset.
//
//   GET  /api/v1/auth/oidc/providers   {"providers": [{"id","name","kind"}], "sso_required"}
//                                      (fixture "sign_in.sso_providers", "sign_in.sso_required")
//   GET  /api/v1/auth/passkey/config   {"passwordless"} (fixture "sign_in.passwordless")
//   POST /api/v1/auth/password-reset/request {"login"}
//        -> {"mail_configured","sso_required","code_length","expires_in_secs"} (fixture
//           "sign_in.password_reset"); for a known login a new code of code_length digits is
//           "mailed": the control state "password_reset.last_code" holds it. An unknown login
//           gets the same reply and no code. 400 without a login.
//   POST /api/v1/auth/password-reset/confirm {"login","code","password"} -> 204 and the
//        account's password is the new one (control state "password_reset.password.<login>"); 400
//        VELK-RESET-CODE-INVALID for a wrong code, 410 VELK-RESET-CODE-INVALID for an expired or used one, 422
//        VELK-PASSWORD-POLICY for a password shorter than 8 characters. Five wrong codes use the code up.
//
// State (POST /_control/state):
//   "sign_in.reply.<name>": replaces the fixture's object of that name ("sso_providers" takes
//                          the whole providers reply, "password_reset" the reset reply)
//   "sign_in.passwordless": overrides the fixture's flag
//   "password_reset.expired": true: the code that was mailed has expired
//   "password_reset.request_count", "password_reset.confirm_count": counters
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>

#include <memory>

namespace tarn::devserver {
namespace {

struct ResetCode {
  QString code;
  int wrongTries = 0;
};

struct ResetData {
  QHash<QString, ResetCode> byLogin;  // lower-case login -> the code mailed last
};

QJsonObject signIn(const DevServer& s) { return s.fixtureData().value(QStringLiteral("sign_in")).toObject(); }

QJsonValue replyPart(DevServer& s, const QString& name) {
  const QVariant replaced = s.state().value(QStringLiteral("sign_in.reply.") + name);
  if (replaced.isValid()) return QJsonValue::fromVariant(replaced);
  return signIn(s).value(name);
}

void bump(DevServer& s, const char* counter) {
  QVariantMap& st = s.state();
  st.insert(QLatin1String(counter), st.value(QLatin1String(counter)).toInt() + 1);
}

bool knownLogin(const DevServer& s, const QString& login) {
  for (const QJsonValue& v :
       s.fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("accounts")).toArray())
    if (v.toObject().value(QStringLiteral("login")).toString().compare(login, Qt::CaseInsensitive) == 0) return true;
  return false;
}

const ModuleRegistry::Add kSignInOptions([](DevServer& server) {
  DevServer* s = &server;
  auto data = std::make_shared<ResetData>();
  server.addResetHook([data] { *data = ResetData{}; });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/auth/oidc/providers"), [s](const Request&) {
    const QJsonValue replaced = replyPart(*s, QStringLiteral("sso_providers"));
    if (replaced.isObject()) return Reply::json(replaced);
    return Reply::json(
        QJsonObject{{QStringLiteral("providers"), replaced.isArray() ? replaced : QJsonArray{}},
                    {QStringLiteral("sso_required"), signIn(*s).value(QStringLiteral("sso_required")).toBool()}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/auth/passkey/config"), [s](const Request&) {
    const QVariant forced = s->state().value(QStringLiteral("sign_in.passwordless"));
    const bool passwordless =
        forced.isValid() ? forced.toBool() : signIn(*s).value(QStringLiteral("passwordless")).toBool();
    return Reply::json(QJsonObject{{QStringLiteral("passwordless"), passwordless}});
  });

  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/auth/password-reset/request"), [s, data](const Request& r) {
        bump(*s, "password_reset.request_count");
        const QJsonValue login = r.json().value(QStringLiteral("login"));
        if (!login.isString() || login.toString().trimmed().isEmpty())
          return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("login is required"));
        const QJsonObject reply = replyPart(*s, QStringLiteral("password_reset")).toObject();
        const bool mails = reply.value(QStringLiteral("mail_configured")).toBool() &&
                           !reply.value(QStringLiteral("sso_required")).toBool();
        const int length = reply.value(QStringLiteral("code_length")).toInt(8);
        s->state().remove(QStringLiteral("password_reset.expired"));
        if (mails && length > 0 && knownLogin(*s, login.toString())) {
          QString code;
          for (int i = 0; i < length; ++i) code.append(QChar(u'0' + QRandomGenerator::system()->bounded(10)));
          data->byLogin.insert(login.toString().toLower(), ResetCode{code, 0});
          s->state().insert(QStringLiteral("password_reset.last_code"), code);
        }
        return Reply::json(reply);
      });

  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/auth/password-reset/confirm"), [s, data](const Request& r) {
        bump(*s, "password_reset.confirm_count");
        const QJsonObject body = r.json();
        const QString login = body.value(QStringLiteral("login")).toString().toLower();
        const QString code = body.value(QStringLiteral("code")).toString();
        const QJsonValue password = body.value(QStringLiteral("password"));
        const auto it = data->byLogin.find(login);
        if (it == data->byLogin.end() || s->state().value(QStringLiteral("password_reset.expired")).toBool()) {
          if (it != data->byLogin.end()) data->byLogin.erase(it);
          return Reply::problem(410, QStringLiteral("VELK-RESET-CODE-INVALID"), QStringLiteral("The code has expired"));
        }
        if (it->code != code) {
          if (++it->wrongTries >= 5) data->byLogin.erase(it);
          return Reply::problem(400, QStringLiteral("VELK-RESET-CODE-INVALID"),
                                QStringLiteral("The code is not correct"));
        }
        if (!password.isString() || password.toString().size() < 8)
          return Reply::problem(422, QStringLiteral("VELK-PASSWORD-POLICY"),
                                QStringLiteral("The password is too short"));
        data->byLogin.erase(it);
        s->state().insert(QStringLiteral("password_reset.password.") + login, password.toString());
        Reply reply;
        reply.status = 204;
        return reply;
      });
});

}  // namespace
}  // namespace tarn::devserver
