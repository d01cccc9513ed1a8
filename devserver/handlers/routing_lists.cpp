// The extensions list on the stand-in server (queues and ring groups: routing_queues.cpp).
//
//   GET /api/v1/extensions ?limit (1..200) &cursor    -> {items: extension records, next_cursor}
//                                                        (the store of admin_people.cpp)
// A bad limit or cursor: 400. The cursor is the opaque "o<offset>".
//
// State (GET/POST /_control/state):
//   "routing.fail": ["extensions"] lists that answer 500
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <functional>
#include <optional>

namespace tarn::devserver {

QJsonArray peopleExtensions(DevServer& s);  // admin_people.cpp

namespace {

void addList(DevServer& server, const QString& name, std::function<QJsonArray()> items) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/") + name, [s, name, items](const Request& r) {
    if (s->state().value(QStringLiteral("routing.fail")).toStringList().contains(name))
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("List unavailable"));
    const QString limitText = r.queryValue(QStringLiteral("limit"));
    bool ok = true;
    const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
    const QString cursor = r.queryValue(QStringLiteral("cursor"));
    bool cursorOk = true;
    const int offset = cursor.isEmpty() ? 0 : cursor.startsWith(u'o') ? cursor.mid(1).toInt(&cursorOk) : -1;
    if (!ok || limit < 1 || limit > 200 || !cursorOk || offset < 0)
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit or cursor"));
    const QJsonArray all = items();
    QJsonArray page;
    for (qsizetype i = offset; i < all.size() && i < offset + limit; ++i) page.append(all.at(i));
    const qsizetype next = offset + limit;
    return Reply::json(
        QJsonObject{{"items", page},
                    {"next_cursor", next < all.size() ? QJsonValue(QStringLiteral("o%1").arg(next)) : QJsonValue()}});
  });
}

const ModuleRegistry::Add kRoutingLists([](DevServer& server) {
  addList(server, QStringLiteral("extensions"), [s = &server] { return peopleExtensions(*s); });
});

}  // namespace
}  // namespace tarn::devserver
