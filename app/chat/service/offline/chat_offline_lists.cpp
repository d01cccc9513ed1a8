#include "app/chat/service/offline/chat_offline.h"

#include "app/core/offline/offline_cache.h"
#include "app/core/offline/outbox.h"

#include <QtCore/QRegularExpression>

namespace tarn::chat {

namespace {

bool isText(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).isString(); }

}  // namespace

void ingestReactions(core::ReactionCache& cache, const QJsonValue& body) {
  QJsonArray messages;
  const QJsonObject o = body.toObject();
  if (body.isObject() && o.value(QStringLiteral("items")).isArray())
    messages = o.value(QStringLiteral("items")).toArray();
  else if (body.isObject() && isText(o, "id") && o.value(QStringLiteral("reactions")).isArray())
    messages.append(o);
  for (const QJsonValue& m : messages) {
    const QJsonObject msg = m.toObject();
    if (!m.isObject() || !isText(msg, "id") || !msg.value(QStringLiteral("reactions")).isArray()) continue;
    QJsonArray maps;
    for (const QJsonValue& r : msg.value(QStringLiteral("reactions")).toArray())
      if (r.isObject()) maps.append(r);
    cache.setReactions(msg.value(QStringLiteral("id")).toString(), maps);
  }
}

QJsonArray pendingChatMessages(const QList<core::OutboxEntry>& entries, const QString& roomId,
                               const std::optional<QString>& currentUserId) {
  QJsonArray out;
  qint64 n = 0;
  const QJsonValue user = currentUserId ? QJsonValue(*currentUserId) : QJsonValue();
  for (const core::OutboxEntry& e : entries) {
    if (e.room != roomId || !e.body || !e.body->isObject()) continue;
    const qint64 seq = core::kOptimisticSeqBase + 100'000 + n;
    QJsonObject msg;
    if (e.kind == u"chat.media") {
      msg = e.body->toObject();
      msg.insert(QStringLiteral("seq"), seq);
      msg.insert(QStringLiteral("sender_user_id"), user);
    } else if (e.kind == u"chat.send") {
      const QJsonObject b = e.body->toObject();
      msg = QJsonObject{
          {"id", e.placeholder.value_or(QString())},
          {"room_id", roomId},
          {"body", b.value(QStringLiteral("body"))},
          {"created_at", e.at.isValid() ? QJsonValue(core::isoUtc(e.at)) : QJsonValue()},
          {"mentions", b.value(QStringLiteral("mention_ids")).isArray() ? b.value(QStringLiteral("mention_ids"))
                                                                        : QJsonValue(QJsonArray())},
          {"reactions", QJsonArray()},
          {"reply_count", 0},
          {"seq", seq},
          {"version", 0},
          {"sender_user_id", user}};
    } else {
      continue;
    }
    msg.insert(QStringLiteral("outbox_state"), types::memberName(e.state));
    out.append(msg);
    ++n;
  }
  return out;
}

void registerChatOfflineLists() {
  core::registerOfflineCacheGroup(types::OfflineSection::messages, {QStringLiteral("chat")});
  core::registerOfflineFactReader([](const QString& apiPath, const QJsonValue& body, core::ReactionCache& cache) {
    if (apiPath.startsWith(QStringLiteral("chat/"))) ingestReactions(cache, body);
  });
  core::OfflineList messages;
  messages.page = QRegularExpression(QStringLiteral("^chat/rooms/([^/]+)/messages$"));
  messages.item = QRegularExpression(QStringLiteral("^chat/rooms/([^/]+)/messages/([^/]+)$"));
  // Older pages end before the queued messages do.
  messages.takesQueued = [](const platform::RequestOptions& o) {
    return !o.query.contains(QStringLiteral("before_seq"));
  };
  messages.queuedItems = pendingChatMessages;
  core::registerOfflineList(std::move(messages));
}

}  // namespace tarn::chat
