// The company directory of the stand-in server.
//
//   GET /api/v1/directory/people?limit=&cursor=   {"items": [person], "next_cursor": text|null}
//       People in a fixed order: the fixture's "directory.people", or generated ones (below).
//       limit: 1..200 (default 50); the cursor is the opaque text of the previous page. A bad
//       limit or cursor gets 400 "VELK-BAD-REQUEST".
//
// State (GET/POST /_control/state):
//   "directory.generated":    n > 0: serve n generated people instead of the fixture's
//                             ("g-00001" ...; every seventh one without an extension)
//   "directory.endless":      true: generated people without end, every page with a cursor
//   "directory.broken_user":  the person with this user id is served with "has_avatar": "yes"
//   "directory.fail_request": n: the n-th request (1-based) answers 500
//   "directory.empty_request": n: the n-th request gets no people and its own cursor back
//   "directory.blank_cursor_request": n: the n-th request's page has "" as its next cursor
//   "directory.stuck_cursor": true: every page after the first hands back the cursor it was asked with
//   "directory.requests":     counter
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <limits>
#include <optional>

namespace tarn::devserver {
namespace {

constexpr int kMaxLimit = 200;
constexpr int kDefaultLimit = 50;

QJsonObject generatedPerson(int index) {
  const QString n = QStringLiteral("%1").arg(index + 1, 5, 10, QLatin1Char('0'));
  QJsonObject p{{QStringLiteral("user_id"), QStringLiteral("g-") + n},
                {QStringLiteral("first_name"), QStringLiteral("Person")},
                {QStringLiteral("last_name"), n},
                {QStringLiteral("job_title"), QStringLiteral("Staff")},
                {QStringLiteral("has_avatar"), index % 2 == 0}};
  if (index % 7 != 6) p.insert(QStringLiteral("extension"), QString::number(10000 + index));
  return p;
}

// The cursor of the page that starts at `offset`; "o<offset>", opaque to clients.
QString cursorFor(int offset) { return QStringLiteral("o%1").arg(offset); }

std::optional<int> offsetOf(const QString& cursor) {
  if (cursor.isEmpty()) return 0;
  bool ok = false;
  const int offset = cursor.startsWith(u'o') ? cursor.mid(1).toInt(&ok) : -1;
  return ok && offset >= 0 ? std::optional<int>(offset) : std::nullopt;
}

const ModuleRegistry::Add kDirectory([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/directory/people"), [s](const Request& r) {
    QVariantMap& st = s->state();
    const int request = st.value(QStringLiteral("directory.requests")).toInt() + 1;
    st.insert(QStringLiteral("directory.requests"), request);
    if (st.value(QStringLiteral("directory.fail_request")).toInt() == request)
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Directory unavailable"));

    const QString limitText = r.queryValue(QStringLiteral("limit"));
    bool limitOk = true;
    const int limit = limitText.isEmpty() ? kDefaultLimit : limitText.toInt(&limitOk);
    const std::optional<int> offset = offsetOf(r.queryValue(QStringLiteral("cursor")));
    if (!limitOk || limit < 1 || limit > kMaxLimit || !offset)
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit or cursor"));

    if (st.value(QStringLiteral("directory.empty_request")).toInt() == request)
      return Reply::json(
          QJsonObject{{QStringLiteral("items"), QJsonArray()}, {QStringLiteral("next_cursor"), cursorFor(*offset)}});

    const bool endless = st.value(QStringLiteral("directory.endless")).toBool();
    const int generated = st.value(QStringLiteral("directory.generated")).toInt();
    const QJsonArray fixture =
        s->fixtureData().value(QStringLiteral("directory")).toObject().value(QStringLiteral("people")).toArray();
    const qsizetype total = endless ? std::numeric_limits<int>::max() : generated > 0 ? generated : fixture.size();
    const QString broken = st.value(QStringLiteral("directory.broken_user")).toString();

    QJsonArray items;
    for (qsizetype i = *offset; i < total && i < qsizetype(*offset) + limit; ++i) {
      QJsonObject person = endless || generated > 0 ? generatedPerson(int(i)) : fixture.at(i).toObject();
      if (!broken.isEmpty() && person.value(QStringLiteral("user_id")).toString() == broken)
        person.insert(QStringLiteral("has_avatar"), QStringLiteral("yes"));
      items.append(person);
    }
    const qsizetype next = qsizetype(*offset) + limit;
    if (st.value(QStringLiteral("directory.blank_cursor_request")).toInt() == request)
      return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), QString()}});
    if (st.value(QStringLiteral("directory.stuck_cursor")).toBool() && *offset > 0)
      return Reply::json(
          QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), cursorFor(*offset)}});
    return Reply::json(QJsonObject{{QStringLiteral("items"), items},
                                   {QStringLiteral("next_cursor"),
                                    next < total ? QJsonValue(cursorFor(int(next))) : QJsonValue(QJsonValue::Null)}});
  });
});

}  // namespace
}  // namespace tarn::devserver
