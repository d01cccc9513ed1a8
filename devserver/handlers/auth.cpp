// Sign-in and tokens of the stand-in server.
//
//   POST /api/v1/auth/login    {"login","password","totp_code"?} -> token reply; 401 problem
//                              "VELK-INVALID-CREDENTIALS" on a wrong password (fixture "auth")
//   POST /api/v1/auth/refresh  {"refresh_token"} -> a new token pair (the old pair stops working)
//   POST /api/v1/auth/logout   {"refresh_token"} -> 204
//   GET  /api/v1/me            the signed-in user's profile (user_id, subject, scope, the
//                              account's "permissions" and "profile" fields, then the object
//                              in state "me.profile.<user id>"); 401 without a valid token
//   POST /api/v1/auth/onboarding/exchange {"token","client"} -> token reply + "login"; the
//                              tokens of fixture "auth.onboarding" [{"token","login","uses"?,
//                              "expired"?}]; 400 VELK-ONBOARDING-TOKEN-INVALID (unknown),
//                              400 VELK-ONBOARDING-TOKEN-EXPIRED, 410 VELK-ONBOARDING-TOKEN-USED
//   POST /api/v1/auth/oidc/start {"client"} -> {"authorization_url","binding"}; the address
//                              answers 302 to velk://sso?code=&state= for the first account
//                              (fixture "auth.sso_login" names another)
//   POST /api/v1/auth/oidc/complete {"state","code","binding","client"} -> token reply
//   POST /api/v1/auth/duo/start {"login","password","client"} -> {"authorization_url","binding"};
//                              the address answers 302 to velk://duo?duo_code=&state=
//   POST /api/v1/auth/duo/complete {"state","duo_code","client"} + X-Velk-Duo-Binding -> token reply
//   A login of an account with "duo": true (or state "auth.duo.<login>" true) answers 401
//   VELK-DUO-REQUIRED.
//   A login of an account with state "auth.totp.<login>" (its authentication code) answers 401
//   VELK-TOTP-REQUIRED without "totp_code" and VELK-TOTP-INVALID with another code.
//   GET  /_test/sso/authorize?state= | /_test/duo/authorize?state=   the browser's side of both
//                              (the identity provider's page): 302 to the app's link
//   GET  /api/v1/me/sessions   the signed-in user's own live sessions, newest sign-in first, paged
//                              by cursor (limit 1..100, default 50): {items: [{id, current,
//                              client, signed_in_at}], next_cursor}; the id names a sign-in
//                              (it stays through refreshes) and is no token
//   DELETE /api/v1/me/sessions/{id}  ends that one session of the bearer's own user (its tokens
//                              stop working, its sockets close) -> 204; 404 VELK-NOT-FOUND for
//                              an id that is not one of the user's live sessions
//
// Token reply: {"access_token","refresh_token","token_type":"Bearer","expires_in",
// "refresh_expires_in"} (seconds).
//
// State (GET/POST /_control/state):
//   "auth.refresh_mode":   "ok" (default), "refuse" (401 VELK-SESSION-ENDED), "revoked" (401
//                          VELK-DEVICE-REVOKED: the server removed this device), "error" (status
//                          "auth.refresh_status", default 503), "hang" (never answers)
//   "auth.refresh_delay_ms": delay of every refresh answer
//   "auth.refresh_count", "auth.login_count", "auth.logout_count",
//   "auth.me_count": counters
//   "auth.expire_access":  true: every access token issued so far stops working (the server
//                          expired them early); the flag clears itself
//   "auth.access_ttl_secs" / "auth.refresh_ttl_secs": lifetimes of new tokens
#include "devserver/dev_server.h"
#include "devserver/kept_json.h"

#include "devserver/handlers/offset_paging.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>

#include <algorithm>
#include <memory>
#include <optional>

namespace tarn::devserver {
namespace {

struct Session {
  QString userId;
  QString login;
  QString access;
  QString refresh;
  qint64 accessExpiresMs = 0;
  qint64 refreshExpiresMs = 0;
  QString family;  // the first access token of the sign-in; refreshes keep it
};

// A browser sign-in between its start and its completion.
struct BrowserAttempt {
  QString binding;
  QString code;
  QString login;
};

struct AuthData {
  QHash<QString, Session> byRefresh;   // refresh token -> session
  QHash<QString, QString> byAccess;    // access token -> refresh token
  QHash<QString, QString> familyOf;    // every access token issued -> its sign-in's family
  QHash<QString, QString> liveFamily;  // family -> the refresh token of its session
  QHash<QString, int> onboardingUses;  // onboarding token -> uses so far
  QHash<QString, BrowserAttempt> sso;  // state -> attempt
  QHash<QString, BrowserAttempt> duo;
  quint64 serial = 0;
};

// What the sessions list shows of a sign-in, by session id (kept apart from the tokens, so a
// state file from before it was kept still signs its users in).
struct SessionNote {
  qint64 signedInMs = 0;
  QString client;
};
struct SessionNotes {
  QHash<QString, SessionNote> byId;
};

// Kept in the state file: the sessions with every token (a browser sign-in under way is begun
// again).
template <class F>
void keptFields(Session& s, F f) {
  f("user_id", s.userId);
  f("login", s.login);
  f("access", s.access);
  f("refresh", s.refresh);
  f("access_expires_ms", s.accessExpiresMs);
  f("refresh_expires_ms", s.refreshExpiresMs);
  f("family", s.family);
}
template <class F>
void keptFields(SessionNote& n, F f) {
  f("signed_in_ms", n.signedInMs);
  f("client", n.client);
}
template <class F>
void keptFields(SessionNotes& n, F f) {
  f("by_id", n.byId);
}
template <class F>
void keptFields(AuthData& d, F f) {
  f("sessions", d.byRefresh);
  f("access_tokens", d.byAccess);
  f("families", d.familyOf);
  f("live_families", d.liveFamily);
  f("onboarding_uses", d.onboardingUses);
  f("serial", d.serial);
}

QString newToken(AuthData& d, const char* kind) {
  const quint64 a = QRandomGenerator::system()->generate64();
  return QStringLiteral("%1-%2-%3").arg(QLatin1String(kind)).arg(++d.serial).arg(a, 16, 16, QLatin1Char('0'));
}

void bump(DevServer& s, const char* counter) {
  QVariantMap& st = s.state();
  st.insert(QLatin1String(counter), st.value(QLatin1String(counter)).toInt() + 1);
}

int setting(DevServer& s, const char* key, int fallback) {
  const QVariant v = s.state().value(QLatin1String(key));
  if (v.isValid()) return v.toInt();
  const QJsonValue f = s.fixtureData().value(QStringLiteral("auth")).toObject().value(QLatin1String(key + 5));
  return f.isDouble() ? f.toInt() : fallback;
}

// A sign-in's public name: derived from its family, which is its first access token and so is
// never shown itself.
QString sessionIdOf(const QString& family) {
  return QStringLiteral("ses-") +
         QString::fromLatin1(QCryptographicHash::hash(family.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// A new sign-in is noted for the sessions list with the client that made it.
void noteSignIn(SessionNotes& notes, const QJsonObject& tokens, const AuthData& d, const Request& r) {
  const QString refresh = tokens.value(QStringLiteral("refresh_token")).toString();
  const auto session = d.byRefresh.constFind(refresh);
  if (session == d.byRefresh.cend()) return;
  notes.byId.insert(sessionIdOf(session->family), SessionNote{QDateTime::currentMSecsSinceEpoch(),
                                                              QString::fromUtf8(r.header("user-agent")).left(200)});
}

QJsonObject issue(DevServer& s, AuthData& d, const QString& userId, const QString& login, QString family = {}) {
  Session session{userId, login, newToken(d, "at"), newToken(d, "rt"), 0, 0, {}};
  session.family = family.isEmpty() ? session.access : family;
  d.familyOf.insert(session.access, session.family);
  d.liveFamily.insert(session.family, session.refresh);
  const int accessTtl = setting(s, "auth.access_ttl_secs", 900);
  const int refreshTtl = setting(s, "auth.refresh_ttl_secs", 2592000);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  session.accessExpiresMs = now + qint64(accessTtl) * 1000;
  session.refreshExpiresMs = now + qint64(refreshTtl) * 1000;
  d.byRefresh.insert(session.refresh, session);
  d.byAccess.insert(session.access, session.refresh);
  return QJsonObject{{QStringLiteral("access_token"), session.access},
                     {QStringLiteral("refresh_token"), session.refresh},
                     {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                     {QStringLiteral("expires_in"), accessTtl},
                     {QStringLiteral("refresh_expires_in"), refreshTtl}};
}

// A new sign-in: its tokens, noted for the sessions list.
QJsonObject signIn(DevServer& s, AuthData& d, SessionNotes& notes, const Request& r, const QString& userId,
                   const QString& login) {
  QJsonObject tokens = issue(s, d, userId, login);
  noteSignIn(notes, tokens, d, r);
  return tokens;
}

void expireAccessIfAsked(DevServer& s, AuthData& d) {
  if (!s.state().value(QStringLiteral("auth.expire_access")).toBool()) return;
  s.state().remove(QStringLiteral("auth.expire_access"));
  d.byAccess.clear();
}

// The session of the request's bearer token, or nullptr.
const Session* bearerSession(DevServer& s, AuthData& d, const Request& r) {
  expireAccessIfAsked(s, d);
  const QByteArray header = r.header("authorization");
  if (!header.startsWith("Bearer ")) return nullptr;
  const QString token = QString::fromUtf8(header.mid(7));
  const auto it = d.byAccess.constFind(token);
  if (it == d.byAccess.cend()) return nullptr;
  const auto session = d.byRefresh.constFind(*it);
  if (session == d.byRefresh.cend()) return nullptr;
  if (QDateTime::currentMSecsSinceEpoch() >= session->accessExpiresMs) return nullptr;
  return &*session;
}

QJsonObject findAccount(const DevServer& s, const QString& login) {
  for (const QJsonValue& v :
       s.fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("accounts")).toArray()) {
    const QJsonObject a = v.toObject();
    if (a.value(QStringLiteral("login")).toString().compare(login, Qt::CaseInsensitive) == 0) return a;
  }
  return {};
}

// A password reset replaces the fixture's password for the rest of the run.
QString passwordOf(DevServer& s, const QJsonObject& account) {
  const QVariant reset = s.state().value(QStringLiteral("password_reset.password.") +
                                         account.value(QStringLiteral("login")).toString().toLower());
  return reset.isValid() ? reset.toString() : account.value(QStringLiteral("password")).toString();
}

QString origin(const Request& r) { return QStringLiteral("http://") + QString::fromLatin1(r.header("host")); }

Reply redirectTo(const QString& location) {
  Reply reply;
  reply.status = 302;
  reply.headers.append(qMakePair(QByteArray("Location"), location.toUtf8()));
  return reply;
}

// Starts a browser sign-in: the attempt waits under a new state until its completion.
Reply startAttempt(AuthData& d, QHash<QString, BrowserAttempt>& attempts, const Request& r, const QString& login,
                   const char* kind) {
  const QString state = newToken(d, "st");
  attempts.insert(state, BrowserAttempt{newToken(d, "bind"), newToken(d, "code"), login});
  return Reply::json(
      QJsonObject{{QStringLiteral("authorization_url"),
                   origin(r) + QStringLiteral("/_test/%1/authorize?state=%2").arg(QLatin1String(kind), state)},
                  {QStringLiteral("binding"), attempts.value(state).binding}});
}

Reply unauthorized() {
  return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Unauthorized"));
}

const ModuleRegistry::Add kAuth([](DevServer& server) {
  auto data = std::make_shared<AuthData>();
  auto notes = std::make_shared<SessionNotes>();
  DevServer* s = &server;
  server.addResetHook([data, notes] {
    *data = AuthData{};
    *notes = SessionNotes{};
  });
  kept::keepWhole<AuthData>(server, QStringLiteral("auth"), [data]() -> AuthData& { return *data; });
  kept::keepWhole<SessionNotes>(server, QStringLiteral("auth.session_notes"),
                                [notes]() -> SessionNotes& { return *notes; });
  server.setSessionCheck([data](const QString& access) {
    const auto session = data->byRefresh.constFind(data->liveFamily.value(data->familyOf.value(access)));
    return session != data->byRefresh.cend() && QDateTime::currentMSecsSinceEpoch() < session->accessExpiresMs;
  });
  server.setSignInIssuer([s, data, notes](const Request& r, const QString& userId) -> QJsonObject {
    for (const QJsonValue& v :
         s->fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("accounts")).toArray()) {
      const QJsonObject a = v.toObject();
      if (a.value(QStringLiteral("id")).toString() == userId)
        return signIn(*s, *data, *notes, r, userId, a.value(QStringLiteral("login")).toString());
    }
    return {};
  });
  server.setBearerUserResolver([s, data](const Request& r) {
    const Session* session = bearerSession(*s, *data, r);
    return session ? session->userId : QString();
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"), [s, data, notes](const Request& r) {
    bump(*s, "auth.login_count");
    const QJsonObject body = r.json();
    const QJsonValue login = body.value(QStringLiteral("login"));
    const QJsonValue password = body.value(QStringLiteral("password"));
    if (!login.isString() || !password.isString())
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("login and password are required"));
    const QJsonObject account = findAccount(*s, login.toString());
    if (account.isEmpty() || passwordOf(*s, account) != password.toString())
      return Reply::problem(401, QStringLiteral("VELK-INVALID-CREDENTIALS"), QStringLiteral("Wrong login or password"));
    if (account.value(QStringLiteral("duo")).toBool() ||
        s->state()
            .value(QStringLiteral("auth.duo.") + account.value(QStringLiteral("login")).toString().toLower())
            .toBool())
      return Reply::problem(401, QStringLiteral("VELK-DUO-REQUIRED"), QStringLiteral("Duo verification required"));
    const QVariant totp =
        s->state().value(QStringLiteral("auth.totp.") + account.value(QStringLiteral("login")).toString().toLower());
    if (totp.typeId() == QMetaType::QString) {
      const QJsonValue given = body.value(QStringLiteral("totp_code"));
      if (!given.isString())
        return Reply::problem(401, QStringLiteral("VELK-TOTP-REQUIRED"),
                              QStringLiteral("Authentication code required"));
      if (given.toString() != totp.toString())
        return Reply::problem(401, QStringLiteral("VELK-TOTP-INVALID"), QStringLiteral("Wrong authentication code"));
    }
    return Reply::json(signIn(*s, *data, *notes, r, account.value(QStringLiteral("id")).toString(),
                              account.value(QStringLiteral("login")).toString()));
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/refresh"), [s, data](const Request& r) {
    bump(*s, "auth.refresh_count");
    const QString mode = s->state().value(QStringLiteral("auth.refresh_mode")).toString();
    Reply reply;
    if (mode == u"hang") {
      reply.hang = true;
      return reply;
    }
    if (mode == u"refuse") {
      reply = Reply::problem(401, QStringLiteral("VELK-SESSION-ENDED"), QStringLiteral("Session ended"));
    } else if (mode == u"revoked") {
      reply = Reply::problem(401, QStringLiteral("VELK-DEVICE-REVOKED"), QStringLiteral("Device revoked"));
    } else if (mode == u"error") {
      reply = Reply::problem(setting(*s, "auth.refresh_status", 503));
    } else {
      const QString token = r.json().value(QStringLiteral("refresh_token")).toString();
      const auto it = data->byRefresh.constFind(token);
      if (it == data->byRefresh.cend() || QDateTime::currentMSecsSinceEpoch() >= it->refreshExpiresMs) {
        reply = Reply::problem(401, QStringLiteral("VELK-SESSION-ENDED"), QStringLiteral("Session ended"));
      } else {
        const Session old = *it;
        data->byRefresh.remove(old.refresh);
        data->byAccess.remove(old.access);
        reply = Reply::json(issue(*s, *data, old.userId, old.login, old.family));
      }
    }
    reply.delayMs = setting(*s, "auth.refresh_delay_ms", 0);
    return reply;
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/logout"), [s, data](const Request& r) {
    bump(*s, "auth.logout_count");
    const QString token = r.json().value(QStringLiteral("refresh_token")).toString();
    const auto it = data->byRefresh.constFind(token);
    if (it != data->byRefresh.cend()) {
      data->byAccess.remove(it->access);
      data->liveFamily.remove(it->family);
      data->byRefresh.remove(token);
    }
    Reply reply;
    reply.status = 204;
    return reply;
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), [s, data](const Request& r) {
    bump(*s, "auth.me_count");
    const Session* session = bearerSession(*s, *data, r);
    if (!session) return unauthorized();
    const QJsonObject account = findAccount(*s, session->login);
    QJsonObject me{{QStringLiteral("id"), session->userId},
                   {QStringLiteral("user_id"), session->userId},
                   {QStringLiteral("login"), session->login},
                   {QStringLiteral("display_name"), account.value(QStringLiteral("display_name"))},
                   {QStringLiteral("email"), account.value(QStringLiteral("email"))},
                   {QStringLiteral("extension"), account.value(QStringLiteral("extension"))}};
    // The profile's regional formats, when the account fixture has them.
    if (account.value(QStringLiteral("region")).isObject())
      me.insert(QStringLiteral("region"), account.value(QStringLiteral("region")));
    // The profile record: the account's grants and profile fields, then what a test set under
    // state "me.profile.<user id>" (an object whose keys replace these).
    me.insert(QStringLiteral("user_id"), session->userId);
    me.insert(QStringLiteral("subject"), session->login);
    me.insert(QStringLiteral("scope"), QStringLiteral("user"));
    me.insert(QStringLiteral("permissions"), account.value(QStringLiteral("permissions")).toArray());
    const QJsonObject fixtureProfile = account.value(QStringLiteral("profile")).toObject();
    for (auto it = fixtureProfile.begin(); it != fixtureProfile.end(); ++it) me.insert(it.key(), it.value());
    const QJsonObject overrides =
        QJsonObject::fromVariantMap(s->state().value(QStringLiteral("me.profile.") + session->userId).toMap());
    for (auto it = overrides.begin(); it != overrides.end(); ++it) me.insert(it.key(), it.value());
    return Reply::json(me);
  });

  // The user's live sign-ins: one per family whose latest tokens still refresh.
  const auto liveSessionsOf = [data](const QString& userId) {
    QList<const Session*> out;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString& refresh : std::as_const(data->liveFamily)) {
      const auto session = data->byRefresh.constFind(refresh);
      if (session != data->byRefresh.cend() && session->userId == userId && now < session->refreshExpiresMs)
        out.append(&*session);
    }
    return out;
  };
  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/me/sessions"), [s, data, notes, liveSessionsOf](const Request& r) {
        const Session* me = bearerSession(*s, *data, r);
        if (!me) return unauthorized();
        int offset = 0;
        int limit = 0;
        if (std::optional<Reply> refused = offsetPaging(r, offset, limit, PagingRule{50, 100})) return *refused;
        struct Row {
          qint64 signedInMs;
          QString id;
          QJsonObject item;
        };
        QList<Row> rows;
        for (const Session* session : liveSessionsOf(me->userId)) {
          const QString id = sessionIdOf(session->family);
          const SessionNote note = notes->byId.value(id);
          QJsonObject item{{QStringLiteral("id"), id},
                           {QStringLiteral("current"), session->family == me->family},
                           {QStringLiteral("client"), note.client}};
          if (note.signedInMs > 0)
            item.insert(QStringLiteral("signed_in_at"),
                        QDateTime::fromMSecsSinceEpoch(note.signedInMs, Qt::UTC).toString(Qt::ISODateWithMs));
          rows.append({note.signedInMs, id, item});
        }
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
          return a.signedInMs != b.signedInMs ? a.signedInMs > b.signedInMs : a.id < b.id;
        });
        QJsonArray all;
        for (const Row& row : rows) all.append(row.item);
        return Reply::json(offsetPageObject(all, offset, limit));
      });
  server.addHandler(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/sessions/:id"),
                    [s, data, notes, liveSessionsOf](const Request& r) {
                      const Session* me = bearerSession(*s, *data, r);
                      if (!me) return unauthorized();
                      const QString id = r.params.value(QStringLiteral("id"));
                      for (const Session* session : liveSessionsOf(me->userId)) {
                        if (sessionIdOf(session->family) != id) continue;
                        const Session ended = *session;
                        data->byAccess.remove(ended.access);
                        data->liveFamily.remove(ended.family);
                        data->byRefresh.remove(ended.refresh);
                        notes->byId.remove(id);
                        Reply reply;
                        reply.status = 204;
                        return reply;
                      }
                      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such session"));
                    });

  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/auth/onboarding/exchange"), [s, data, notes](const Request& r) {
        bump(*s, "auth.onboarding_count");
        const QString token = r.json().value(QStringLiteral("token")).toString();
        const QJsonArray known =
            s->fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("onboarding")).toArray();
        for (const QJsonValue& v : known) {
          const QJsonObject entry = v.toObject();
          if (token.isEmpty() || entry.value(QStringLiteral("token")).toString() != token) continue;
          if (entry.value(QStringLiteral("expired")).toBool())
            return Reply::problem(400, QStringLiteral("VELK-ONBOARDING-TOKEN-EXPIRED"),
                                  QStringLiteral("The onboarding link has expired"));
          if (data->onboardingUses.value(token) >= entry.value(QStringLiteral("uses")).toInt(1))
            return Reply::problem(410, QStringLiteral("VELK-ONBOARDING-TOKEN-USED"),
                                  QStringLiteral("The onboarding link was used up"));
          const QJsonObject account = findAccount(*s, entry.value(QStringLiteral("login")).toString());
          if (account.isEmpty()) break;
          data->onboardingUses[token] += 1;
          QJsonObject reply = signIn(*s, *data, *notes, r, account.value(QStringLiteral("id")).toString(),
                                     account.value(QStringLiteral("login")).toString());
          reply.insert(QStringLiteral("login"), account.value(QStringLiteral("login")));
          return Reply::json(reply);
        }
        return Reply::problem(400, QStringLiteral("VELK-ONBOARDING-TOKEN-INVALID"),
                              QStringLiteral("Unknown onboarding link"));
      });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/oidc/start"), [s, data](const Request& r) {
    const QJsonObject auth = s->fixtureData().value(QStringLiteral("auth")).toObject();
    QString login = auth.value(QStringLiteral("sso_login")).toString();
    if (login.isEmpty())
      login =
          auth.value(QStringLiteral("accounts")).toArray().at(0).toObject().value(QStringLiteral("login")).toString();
    return startAttempt(*data, data->sso, r, login, "sso");
  });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/duo/start"), [s, data](const Request& r) {
    const QJsonObject body = r.json();
    const QJsonObject account = findAccount(*s, body.value(QStringLiteral("login")).toString());
    if (account.isEmpty() || passwordOf(*s, account) != body.value(QStringLiteral("password")).toString())
      return Reply::problem(401, QStringLiteral("VELK-INVALID-CREDENTIALS"), QStringLiteral("Wrong login or password"));
    return startAttempt(*data, data->duo, r, account.value(QStringLiteral("login")).toString(), "duo");
  });
  // The browser's side of both, and their completion: code and binding must match the start.
  struct BrowserFlow {
    const char* kind;
    QHash<QString, BrowserAttempt> AuthData::*attempts;
    const char* completePath;
    const char* codeName;
    const char* failureCode;
  };
  for (const BrowserFlow flow :
       {BrowserFlow{"sso", &AuthData::sso, "/api/v1/auth/oidc/complete", "code", "VELK-SSO-INVALID"},
        BrowserFlow{"duo", &AuthData::duo, "/api/v1/auth/duo/complete", "duo_code", "VELK-DUO-INVALID"}}) {
    server.addHandler(QStringLiteral("GET"), QStringLiteral("/_test/%1/authorize").arg(QLatin1String(flow.kind)),
                      [data, flow](const Request& r) {
                        const QString state = r.queryValue(QStringLiteral("state"));
                        const auto& attempts = (*data).*flow.attempts;
                        if (!attempts.contains(state)) return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"));
                        return redirectTo(QStringLiteral("velk://%1?%2=%3&state=%4")
                                              .arg(QLatin1String(flow.kind), QLatin1String(flow.codeName),
                                                   attempts.value(state).code, state));
                      });
    server.addHandler(
        QStringLiteral("POST"), QString::fromLatin1(flow.completePath), [s, data, notes, flow](const Request& r) {
          const QJsonObject body = r.json();
          const QString state = body.value(QStringLiteral("state")).toString();
          auto& attempts = (*data).*flow.attempts;
          const BrowserAttempt attempt = attempts.value(state);
          // Single sign-on sends its binding in the body, Duo in a header.
          const QString binding = flow.attempts == &AuthData::sso ? body.value(QStringLiteral("binding")).toString()
                                                                  : QString::fromUtf8(r.header("x-velk-duo-binding"));
          if (attempt.code.isEmpty() || attempt.code != body.value(QLatin1String(flow.codeName)).toString() ||
              attempt.binding != binding)
            return Reply::problem(401, QString::fromLatin1(flow.failureCode),
                                  QStringLiteral("The browser sign-in failed"));
          attempts.remove(state);
          const QJsonObject account = findAccount(*s, attempt.login);
          return Reply::json(
              signIn(*s, *data, *notes, r, account.value(QStringLiteral("id")).toString(), attempt.login));
        });
  }
});

}  // namespace
}  // namespace tarn::devserver
