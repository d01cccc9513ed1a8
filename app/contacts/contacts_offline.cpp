#include "app/contacts/contacts_offline.h"

#include "app/core/offline/offline_cache.h"
#include "app/core/offline/outbox_routes.h"

namespace tarn::contacts {

namespace {

const QString kStatusPath = QStringLiteral("me/status");

bool isText(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).isString(); }

// A status or presence answered 409 lost to another change: shown as failed.
core::OutboxRoute statusRoute() {
  core::OutboxRoute r = core::makeOutboxRoute("me.status", "PATCH", "^me/status$");
  r.dedupe = [](const QRegularExpressionMatch&) { return QStringLiteral("me.status"); };
  r.accepts = [](const platform::RequestOptions& req) {
    const auto o = core::requestJsonObject(req);
    return o && o->size() == 1 && isText(*o, "status_id");
  };
  r.queued = [](core::OutboxReplyInput& in) {
    const auto known = in.cache.lastReplies.constFind(kStatusPath);
    if (known == in.cache.lastReplies.cend() || !in.body || !in.body->isObject())
      return core::queuedReply(std::nullopt);
    QJsonObject s = *known;
    s.insert(QStringLiteral("current_status_id"), in.body->toObject().value(QStringLiteral("status_id")));
    in.cache.lastReplies.insert(kStatusPath, s);
    return core::queuedReply(s);
  };
  return r;
}

core::OutboxRoute presenceRoute() {
  core::OutboxRoute r = core::makeOutboxRoute("me.presence", "PUT", "^me/presence$");
  r.dedupe = [](const QRegularExpressionMatch&) { return QStringLiteral("me.presence"); };
  r.accepts = [](const platform::RequestOptions& req) {
    const auto o = core::requestJsonObject(req);
    return o && isText(*o, "status");
  };
  r.queued = [](core::OutboxReplyInput& in) {
    if (!in.body || !in.body->isObject()) return core::queuedReply(std::nullopt);
    return core::queuedReply(QJsonObject{{"user_id", in.cache.currentUserId.value_or(QString())},
                                         {"status", in.body->toObject().value(QStringLiteral("status"))},
                                         {"on_call", false},
                                         {"mobile", false}});
  };
  return r;
}

}  // namespace

void registerContactsOffline() {
  static const bool registered = [] {
    core::registerOfflineCacheGroup(
        types::OfflineSection::people,
        {QStringLiteral("directory"), QStringLiteral("me/contacts"), QStringLiteral("phonebook"),
         QStringLiteral("me/favourites"), QStringLiteral("customers")});
    // The status a queued change is shown on.
    core::registerOfflineFactReader([](const QString& apiPath, const QJsonValue& body, core::ReactionCache& cache) {
      if (apiPath == kStatusPath && body.isObject()) cache.lastReplies.insert(kStatusPath, body.toObject());
    });
    core::registerOutboxRoute(statusRoute());
    core::registerOutboxRoute(presenceRoute());
    return true;
  }();
  (void)registered;
}

}  // namespace tarn::contacts
