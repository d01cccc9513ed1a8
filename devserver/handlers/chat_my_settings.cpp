// The user's own chat settings and writing-style profile on the stand-in server, per user:
//   GET  /api/v1/chat/me/settings        -> {hide_link_previews, out_of_office_message,
//                                            out_of_office_until?, quiet_hours, quiet_now,
//                                            send_read_receipts, version}
//   PUT  /api/v1/chat/me/settings        If-Match required; the five keys -> the settings
// State (GET/POST /_control/state): "chat.quiet_now" true: the quiet hours are on now.
//   GET | PUT | DELETE /api/v1/chat/me/style-profile   {opted_in, profile_text} -> the profile
//   POST /api/v1/chat/me/style-profile/build  {language} -> the profile, built (opted in only)
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

#include <memory>

namespace tarn::devserver {
namespace {

// Keeps two JSON records per user in memory, one for chat settings and one for the writing style,
// and serves them through handlers that share a single store. A record is made from its defaults,
// at version 1, when its user is first looked up. Every write passes staleWrite against the stored
// version before it changes anything, edits the record in place and ends by raising the version by
// one. Settings are checked in full before the first insert, so a refused body leaves the record
// as it was.
QJsonObject defaultSettings() {
  return {{QStringLiteral("hide_link_previews"), false},
          {QStringLiteral("out_of_office_message"), QString()},
          {QStringLiteral("quiet_hours"), QJsonObject{{QStringLiteral("days"), QJsonArray{1, 2, 3, 4, 5}},
                                                      {QStringLiteral("enabled"), false},
                                                      {QStringLiteral("start"), QStringLiteral("18:00")},
                                                      {QStringLiteral("end"), QStringLiteral("08:00")},
                                                      {QStringLiteral("time_zone"), QStringLiteral("Europe/London")}}},
          {QStringLiteral("quiet_now"), false},
          {QStringLiteral("send_read_receipts"), true},
          {QStringLiteral("version"), 1}};
}

// Also what DELETE falls back to. It has no built_at or message_count, since those exist only
// after a build.
QJsonObject defaultStyle() {
  return {
      {QStringLiteral("opted_in"), false}, {QStringLiteral("profile_text"), QString()}, {QStringLiteral("version"), 1}};
}

Reply bad(const QString& why) { return Reply::problem(422, QStringLiteral("VELK-CHAT-SETTINGS-INVALID"), why); }

// Takes two-digit hours from 00 to 23 and minutes from 00 to 59: "08:00" passes, "8:00" and
// "24:00" do not. A value that is not a string fails before the pattern is tried.
bool validTime(const QJsonValue& v) {
  static const QRegularExpression re(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
  return v.isString() && re.match(v.toString()).hasMatch();
}

// Both maps are keyed by the request's user and filled on first lookup, so a missing entry means
// "still at the defaults".
struct MySettings {
  QHash<QString, QJsonObject> settings;
  QHash<QString, QJsonObject> styles;
};

const ModuleRegistry::Add kChatMySettings([](DevServer& server) {
  DevServer* s = &server;
  auto store = std::make_shared<MySettings>();
  // Assigns into the shared object instead of replacing the pointer, because the handlers hold
  // copies of that same pointer and must see the emptied maps.
  server.addResetHook([store] { *store = MySettings(); });
  auto userOf = [](const Request& r) { return r.user; };
  // The explicit reference return type matters: without it the lambda would return a copy and the
  // handlers' inserts would never reach the store.
  auto settingsOf = [store](const QString& user) -> QJsonObject& {
    if (!store->settings.contains(user)) store->settings.insert(user, defaultSettings());
    return store->settings[user];
  };
  auto styleOf = [store](const QString& user) -> QJsonObject& {
    if (!store->styles.contains(user)) store->styles.insert(user, defaultStyle());
    return store->styles[user];
  };
  const QString base = QStringLiteral("/api/v1/chat/me");
  server.addHandler(QStringLiteral("GET"), base + QStringLiteral("/settings"),
                    [s, userOf, settingsOf](const Request& r) {
                      // A copy on purpose. The quiet_now override below must show in this reply
                      // only, so that clearing the state key brings the stored value back.
                      QJsonObject o = settingsOf(userOf(r));
                      if (s->state().value(QStringLiteral("chat.quiet_now")).toBool())
                        o.insert(QStringLiteral("quiet_now"), true);
                      return Reply::json(o);
                    });
  server.addHandler(QStringLiteral("PUT"), base + QStringLiteral("/settings"), [userOf, settingsOf](const Request& r) {
    if (const auto stale = staleWrite(r, settingsOf(userOf(r)).value(QStringLiteral("version")).toInteger()))
      return *stale;
    const QJsonObject body = r.json();
    const QJsonObject quiet = body.value(QStringLiteral("quiet_hours")).toObject();
    if (!body.value(QStringLiteral("hide_link_previews")).isBool() ||
        !body.value(QStringLiteral("send_read_receipts")).isBool() ||
        !quiet.value(QStringLiteral("enabled")).isBool() || !validTime(quiet.value(QStringLiteral("start"))) ||
        !validTime(quiet.value(QStringLiteral("end"))) ||
        quiet.value(QStringLiteral("time_zone")).toString().isEmpty() || !quiet.value(QStringLiteral("days")).isArray())
      return bad(QStringLiteral("bad settings"));
    // toInt gives 0 for anything that is not a whole number, so "1" or 2.5 is refused along with 0
    // and 8. An empty list passes.
    for (const QJsonValue& d : quiet.value(QStringLiteral("days")).toArray())
      if (d.toInt() < 1 || d.toInt() > 7) return bad(QStringLiteral("bad day"));
    const QJsonValue until = body.value(QStringLiteral("out_of_office_until"));
    // Only an explicit null skips the date check. A missing key reads as undefined, which is not
    // null, and its empty string fails to parse, so the client has to send the key each time.
    if (!until.isNull() && !QDateTime::fromString(until.toString(), Qt::ISODateWithMs).isValid())
      return bad(QStringLiteral("bad out_of_office_until"));
    QJsonObject& o = settingsOf(userOf(r));
    o.insert(QStringLiteral("hide_link_previews"), body.value(QStringLiteral("hide_link_previews")));
    o.insert(QStringLiteral("send_read_receipts"), body.value(QStringLiteral("send_read_receipts")));
    o.insert(QStringLiteral("quiet_hours"), quiet);
    // Date and message go together: a null date clears the message too, even if the body carries
    // one.
    if (until.isNull()) {
      o.remove(QStringLiteral("out_of_office_until"));
      o.insert(QStringLiteral("out_of_office_message"), QString());
    } else {
      o.insert(QStringLiteral("out_of_office_until"), until);
      o.insert(QStringLiteral("out_of_office_message"), body.value(QStringLiteral("out_of_office_message")).toString());
    }
    o.insert(QStringLiteral("version"), o.value(QStringLiteral("version")).toInteger() + 1);
    return Reply::json(o);
  });
  server.addHandler(QStringLiteral("GET"), base + QStringLiteral("/style-profile"),
                    [userOf, styleOf](const Request& r) { return Reply::json(styleOf(userOf(r))); });
  server.addHandler(QStringLiteral("PUT"), base + QStringLiteral("/style-profile"),
                    [userOf, styleOf](const Request& r) {
                      QJsonObject& o = styleOf(userOf(r));
                      // A user's first write is compared with version 1, because styleOf has just
                      // created the default record.
                      if (const auto stale = staleWrite(r, o.value(QStringLiteral("version")).toInteger()))
                        return *stale;
                      const QJsonObject body = r.json();
                      if (!body.value(QStringLiteral("opted_in")).isBool()) return bad(QStringLiteral("bad opted_in"));
                      o.insert(QStringLiteral("opted_in"), body.value(QStringLiteral("opted_in")));
                      const QJsonValue text = body.value(QStringLiteral("profile_text"));
                      // Text that is missing or not a string keeps the stored profile, so a client
                      // can switch opted_in alone. Longer text is cut to its first 2000 characters
                      // without an error.
                      if (text.isString()) o.insert(QStringLiteral("profile_text"), text.toString().left(2000));
                      o.insert(QStringLiteral("version"), o.value(QStringLiteral("version")).toInteger() + 1);
                      return Reply::json(o);
                    });
  server.addHandler(QStringLiteral("DELETE"), base + QStringLiteral("/style-profile"),
                    [userOf, styleOf](const Request& r) {
                      QJsonObject& o = styleOf(userOf(r));
                      if (const auto stale = staleWrite(r, o.value(QStringLiteral("version")).toInteger()))
                        return *stale;
                      // Read before the reset, which would put the version back to 1. Deleting at
                      // version 4 gives 5, so an If-Match value from before the delete cannot
                      // match again.
                      const qint64 version = o.value(QStringLiteral("version")).toInteger() + 1;
                      o = defaultStyle();
                      o.insert(QStringLiteral("version"), version);
                      return Reply::json(o);
                    });
  server.addHandler(
      QStringLiteral("POST"), base + QStringLiteral("/style-profile/build"), [userOf, styleOf](const Request& r) {
        QJsonObject& o = styleOf(userOf(r));
        if (const auto stale = staleWrite(r, o.value(QStringLiteral("version")).toInteger())) return *stale;
        // Comes after the version check, so a stale caller hears about that first. The flag is the
        // stored one, set by an earlier PUT, not one from this body.
        if (!o.value(QStringLiteral("opted_in")).toBool())
          return Reply::problem(409, QStringLiteral("VELK-CHAT-STYLE-NOT-OPTED-IN"), QStringLiteral("Not opted in"));
        // A fixed text and count stand in for a real analysis, so apart from built_at and the
        // version each build gives the same result.
        o.insert(QStringLiteral("profile_text"), QStringLiteral("Short, friendly sentences."));
        o.insert(QStringLiteral("built_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        o.insert(QStringLiteral("message_count"), 42);
        o.insert(QStringLiteral("version"), o.value(QStringLiteral("version")).toInteger() + 1);
        return Reply::json(o);
      });
});

}  // namespace
}  // namespace tarn::devserver
