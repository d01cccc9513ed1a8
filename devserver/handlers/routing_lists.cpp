// The extensions list on the stand-in server (queues and ring groups: routing_queues.cpp).
//
//   GET /api/v1/extensions ?limit (1..200) &cursor    -> {items: extension records, next_cursor}
//                                                        (the store of admin_people.cpp)
// Listing needs "extensions:read" or "users:read" at any reach (403 otherwise), as the
// departments do. A bad limit or cursor: 400. The cursor is the opaque "o<offset>".
//
// State (GET/POST /_control/state):
//   "routing.fail": ["extensions"] lists that answer 500
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"
#include "devserver/handlers/offset_paging.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {

QJsonArray peopleExtensions(DevServer& s);  // admin_people.cpp

namespace {

const ModuleRegistry::Add kRoutingLists([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/extensions"), [s](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"extensions:read", "users:read"}))
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    if (s->state().value(QStringLiteral("routing.fail")).toStringList().contains(QStringLiteral("extensions")))
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("List unavailable"));
    int offset = 0, limit = 0;
    if (auto bad = offsetPaging(r, offset, limit)) return *bad;
    return offsetPage(peopleExtensions(*s), offset, limit);
  });
});

}  // namespace
}  // namespace tarn::devserver
