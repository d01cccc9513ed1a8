#pragma once
// The grants of a user on the stand-in server, for handlers that check rights: the state's
// "me.profile.<user>" permissions when set, else the fixture account's.
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {

inline QJsonArray adminGrantsOf(DevServer& s, const QString& userId) {
  const QJsonObject profile =
      QJsonObject::fromVariantMap(s.state().value(QStringLiteral("me.profile.") + userId).toMap());
  if (profile.value(QStringLiteral("permissions")).isArray())
    return profile.value(QStringLiteral("permissions")).toArray();
  for (const QJsonValue& v :
       s.fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("accounts")).toArray())
    if (v.toObject().value(QStringLiteral("id")).toString() == userId)
      return v.toObject().value(QStringLiteral("permissions")).toArray();
  return {};
}

inline bool adminHoldsAny(DevServer& s, const QString& user, std::initializer_list<const char*> keys) {
  for (const QJsonValue& g : adminGrantsOf(s, user))
    for (const char* k : keys)
      if (g.toObject().value(QStringLiteral("key")).toString() == QLatin1String(k)) return true;
  return false;
}

// Whether the user holds `key`, with one of `reaches` when any are named.
inline bool adminHolds(DevServer& s, const QString& user, QStringView key,
                       std::initializer_list<const char*> reaches = {}) {
  for (const QJsonValue& v : adminGrantsOf(s, user)) {
    const QJsonObject g = v.toObject();
    if (g.value(QStringLiteral("key")).toString() != key) continue;
    if (reaches.size() == 0) return true;
    for (const char* reach : reaches)
      if (g.value(QStringLiteral("reach")).toString() == QLatin1String(reach)) return true;
  }
  return false;
}

inline Reply adminForbidden() {
  return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
}

}  // namespace tarn::devserver
