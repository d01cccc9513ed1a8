// Hot desking on the stand-in server: a user logs in on a shared desk phone, and off again.
//
//   POST /api/v1/hot-desk/login   {device_id: string, user_id: string | null} -> the session
//   POST /api/v1/hot-desk/logout  {device_id: string} -> the session, no longer active
//   Refusals: 400 a malformed body or device id; 422 "VELK-HOTDESK-NOT-SHARED" for a phone
//   that is not a shared desk phone; 403 "VELK-HOTDESK-DISABLED" while hot desking is off;
//   409 "VELK-HOTDESK-DEVICE-BUSY" when another user is logged in on the phone; a user id other
//   than the caller's 403; logging off a phone the caller is not logged in on 409
//   "VELK-HOTDESK-NOT-LOGGED-IN".
//
// State (GET/POST /_control/state):
//   "hotdesk.devices":  the shared phones' ids (default: one, 3f2c1a9e-5b7d-4c8e-9a10-2b3c4d5e6f70)
//   "hotdesk.disabled": true: hot desking is off for the company
//   "hotdesk.busy":     {device id: user id}: someone else is logged in there
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <variant>

namespace tarn::devserver {
namespace {

const QString kDefaultPhone = QStringLiteral("3f2c1a9e-5b7d-4c8e-9a10-2b3c4d5e6f70");

struct Sessions {
  QHash<QString, QJsonObject> byDevice;  // the last session of each phone
  int next = 1;
};

QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

const ModuleRegistry::Add kHotDesk([](DevServer& server) {
  auto sessions = std::make_shared<Sessions>();
  server.addResetHook([sessions] { *sessions = Sessions{}; });
  DevServer* s = &server;
  // The phone of a well-formed body, or the refusal.
  const auto phoneOf = [s](const Request& r, bool login) -> std::variant<QString, Reply> {
    const QJsonObject b = r.json();
    if (auto bad = wrongFields(b, {{"device_id", QJsonValue::String, true}})) return *bad;
    if (login && (!b.contains(QStringLiteral("user_id")) ||
                  !(b.value(QStringLiteral("user_id")).isNull() || b.value(QStringLiteral("user_id")).isString())))
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("user_id"),
                                 QStringLiteral("a user id or null"));
    if (login && b.value(QStringLiteral("user_id")).isString() &&
        b.value(QStringLiteral("user_id")).toString() != r.user)
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Only yourself"));
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f-]{36}$"));
    const QString device = b.value(QStringLiteral("device_id")).toString();
    if (!shape.match(device).hasMatch())
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("device_id"),
                                 QStringLiteral("not a device id"));
    const QVariantMap& st = s->state();
    if (st.value(QStringLiteral("hotdesk.disabled")).toBool())
      return Reply::problem(403, QStringLiteral("VELK-HOTDESK-DISABLED"), QStringLiteral("Hot desking is off"));
    const QStringList shared = st.contains(QStringLiteral("hotdesk.devices"))
                                   ? st.value(QStringLiteral("hotdesk.devices")).toStringList()
                                   : QStringList{kDefaultPhone};
    if (!shared.contains(device))
      return Reply::problem(422, QStringLiteral("VELK-HOTDESK-NOT-SHARED"), QStringLiteral("Not a shared desk phone"));
    return device;
  };
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/hot-desk/login"), [s, sessions, phoneOf](const Request& r) {
        auto phone = phoneOf(r, true);
        if (auto* refused = std::get_if<Reply>(&phone)) return *refused;
        const QString device = std::get<QString>(phone);
        const QString other = s->state().value(QStringLiteral("hotdesk.busy")).toMap().value(device).toString();
        const QJsonObject last = sessions->byDevice.value(device);
        const bool takenHere =
            last.value(QStringLiteral("active")).toBool() && last.value(QStringLiteral("user_id")).toString() != r.user;
        if ((!other.isEmpty() && other != r.user) || takenHere)
          return Reply::problem(409, QStringLiteral("VELK-HOTDESK-DEVICE-BUSY"),
                                QStringLiteral("Somebody else is logged in"));
        const QJsonObject session{{QStringLiteral("active"), true},
                                  {QStringLiteral("device_id"), device},
                                  {QStringLiteral("id"), QStringLiteral("hds-%1").arg(sessions->next++)},
                                  {QStringLiteral("logged_in_at"), now()},
                                  {QStringLiteral("reset_pending"), false},
                                  {QStringLiteral("user_id"), r.user},
                                  {QStringLiteral("version"), 1}};
        sessions->byDevice.insert(device, session);
        return Reply::json(session);
      });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/hot-desk/logout"),
                    [sessions, phoneOf](const Request& r) {
                      auto phone = phoneOf(r, false);
                      if (auto* refused = std::get_if<Reply>(&phone)) return *refused;
                      const QString device = std::get<QString>(phone);
                      QJsonObject session = sessions->byDevice.value(device);
                      if (!session.value(QStringLiteral("active")).toBool() ||
                          session.value(QStringLiteral("user_id")).toString() != r.user)
                        return Reply::problem(409, QStringLiteral("VELK-HOTDESK-NOT-LOGGED-IN"),
                                              QStringLiteral("You are not logged in on this phone"));
                      session.insert(QStringLiteral("active"), false);
                      session.insert(QStringLiteral("logged_out_at"), now());
                      session.insert(QStringLiteral("version"), session.value(QStringLiteral("version")).toInt() + 1);
                      sessions->byDevice.insert(device, session);
                      return Reply::json(session);
                    });
});

}  // namespace
}  // namespace tarn::devserver
