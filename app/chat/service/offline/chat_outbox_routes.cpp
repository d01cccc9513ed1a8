#include "app/chat/service/offline/chat_offline.h"

#include "app/core/offline/blob_store.h"
#include "app/core/offline/offline_cache.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace tarn::chat {

namespace {

bool isText(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).isString(); }

bool isInteger(const QJsonValue& v) { return v.isDouble() && v.toDouble() == static_cast<double>(v.toInteger()); }

QJsonObject bodyOf(const std::optional<QJsonValue>& body) {
  return body && body->isObject() ? body->toObject() : QJsonObject();
}

QJsonValue queryFirst(const platform::RequestOptions& request, const char* name) {
  const QStringList v = request.query.values(QLatin1String(name));
  return v.isEmpty() ? QJsonValue() : QJsonValue(v.first());
}

QString responseText(const platform::Response& r) {
  if (!r.bytes.isEmpty()) return QString::fromUtf8(r.bytes);
  if (r.data.isString()) return r.data.toString();
  if (r.data.isObject()) return QString::fromUtf8(QJsonDocument(r.data.toObject()).toJson(QJsonDocument::Compact));
  if (r.data.isArray()) return QString::fromUtf8(QJsonDocument(r.data.toArray()).toJson(QJsonDocument::Compact));
  return {};
}

core::OutboxRoute route(const char* kind, const char* method, const char* pattern) {
  core::OutboxRoute r = core::makeOutboxRoute(kind, method, pattern);
  // The server keys each of these writes itself: a conflict means it is in place already.
  r.appliedStatuses = {409};
  return r;
}

core::OutboxRoute sendRoute() {
  core::OutboxRoute r = route("chat.send", "POST", "^chat/rooms/([^/]+)/messages$");
  // Only plain text waits: replies, attachments, polls, cards and locations need the server.
  r.accepts = [](const platform::RequestOptions& req) {
    const std::optional<QJsonValue> b = core::requestJsonBody(req);
    if (!b || !b->isObject()) return false;
    const QJsonObject o = b->toObject();
    if (!isText(o, "body") || !isText(o, "client_id")) return false;
    if (o.value(QStringLiteral("body")).toString().trimmed().isEmpty()) return false;
    for (const char* k : {"parent_id", "attachment", "poll", "card", "location"})
      if (o.contains(QLatin1String(k))) return false;
    return true;
  };
  r.queued = [](core::OutboxReplyInput& in) {
    const QJsonObject b = bodyOf(in.body);
    core::QueuedWrite w;
    w.placeholder = QStringLiteral("pending:") + b.value(QStringLiteral("client_id")).toString();
    w.room = in.match.captured(1);
    const QJsonValue mentions = b.value(QStringLiteral("mention_ids"));
    w.reply =
        QJsonObject{{"id", *w.placeholder},
                    {"room_id", *w.room},
                    {"body", b.value(QStringLiteral("body"))},
                    {"created_at", core::isoUtc(in.now)},
                    {"mentions", mentions.isArray() ? mentions : QJsonValue(QJsonArray())},
                    {"reactions", QJsonArray()},
                    {"reply_count", 0},
                    {"seq", in.seq},
                    {"version", 0},
                    {"sender_user_id", in.cache.currentUserId ? QJsonValue(*in.cache.currentUserId) : QJsonValue()},
                    {"mention_scope", b.value(QStringLiteral("mention_scope"))},
                    {"urgent", b.value(QStringLiteral("urgent"))}};
    return std::optional<core::QueuedWrite>(std::move(w));
  };
  // The time of writing goes along; a server that refuses the field gets the message without it.
  r.firstBody = [](const core::OutboxEntry& e) { return addWrittenAt(e.body, e.at); };
  r.refusesFirst = [](const platform::Response& refusal) {
    return refusal.statusCode == 400 && responseText(refusal).contains(QStringLiteral("written_at"));
  };
  return r;
}

// The thumbnail kept beside a queued upload follows the file once the server has it.
QCoro::Task<void> uploadThumbnail(core::OutboxSent sent) {
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    auto getTask = sent.store->get(core::outboxBlobKey(sent.entryId, QStringLiteral("thumb")));
    const std::optional<core::BlobEntry> thumb = co_await std::move(getTask);
    const QJsonValue attachmentId =
        sent.reply.toObject().value(QStringLiteral("attachment")).toObject().value(QStringLiteral("id"));
    if (!thumb || !attachmentId.isString()) co_return;
    static const QRegularExpression upload(QStringLiteral("/chat/rooms/[^/]+/attachments$"));
    QString url = sent.url;
    const QRegularExpressionMatch m = upload.match(url);
    if (!m.hasMatch()) co_return;
    url.replace(m.capturedStart(), m.capturedLength(),
                QStringLiteral("/chat/attachments/") +
                    QString::fromLatin1(QUrl::toPercentEncoding(attachmentId.toString())) +
                    QStringLiteral("/thumbnail"));
    platform::RequestOptions o = sent.client->newRequest(QStringLiteral("PUT"), url);
    o.headers.set(QStringLiteral("content-type"), QStringLiteral("image/jpeg"));
    o.extra.insert(QString::fromLatin1(core::kReplayExtra), true);
    o.body = platform::RequestBody::bytes(thumb->bytes);
    auto task = sent.client->fetch(o);
    (void)co_await std::move(task);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("core.offline", "The file counts as sent without its thumbnail.", ran.failure());
  }
}

core::OutboxRoute mediaRoute() {
  core::OutboxRoute r = route("chat.media", "POST", "^chat/rooms/([^/]+)/attachments$");
  r.accepts = [](const platform::RequestOptions& req) { return core::queuedUploadBytes(req).has_value(); };
  r.queued = [](core::OutboxReplyInput& in) -> std::optional<core::QueuedWrite> {
    const std::optional<QByteArray> bytes = core::queuedUploadBytes(in.request);
    if (!bytes) return std::nullopt;
    core::QueuedWrite w;
    w.placeholder = QStringLiteral("pending:") + queryFirst(in.request, "client_id").toString();
    w.room = in.match.captured(1);
    w.blobs.insert(QStringLiteral("file"), *bytes);
    const QJsonObject msg = madeUpMediaMessage(*w.placeholder, *w.room, in.request.query, bytes->size(), in.now, in.seq,
                                               in.cache.currentUserId);
    w.reply = msg;
    w.storedBody = msg;
    return w;
  };
  r.blobParts = {QStringLiteral("file"), QStringLiteral("thumb")};
  r.bodyBlob = QStringLiteral("file");
  r.afterSent = uploadThumbnail;
  return r;
}

core::OutboxRoute reactionRoute(const char* kind, const char* method) {
  const bool adding = qstrcmp(method, "POST") == 0;
  core::OutboxRoute r = route(kind, method, "^chat/rooms/([^/]+)/messages/([^/]+)/reactions$");
  r.queued = [adding](core::OutboxReplyInput& in) {
    const QJsonValue emoji = adding ? bodyOf(in.body).value(QStringLiteral("emoji")) : queryFirst(in.request, "emoji");
    if (!emoji.isString()) return core::queuedReply(std::nullopt);
    return core::queuedReply(
        QJsonObject{{"items", madeUpReactions(in.cache, in.match.captured(2), emoji.toString(), adding)}});
  };
  if (!adding)
    // A reaction taken back before it was sent: neither goes out.
    r.settle = [](QList<core::OutboxEntry>& next, const platform::RequestOptions& request) {
      if (next.size() < 2) return;
      const QString emoji = queryFirst(request, "emoji").toString();
      const core::OutboxEntry& e = next.last();
      for (qsizetype i = next.size() - 2; i >= 0; --i) {
        const core::OutboxEntry& react = next[i];
        if (react.kind == u"chat.react" && react.state == types::OutboxItemState::pending && react.url == e.url &&
            react.body && react.body->toObject().value(QStringLiteral("emoji")).toString() == emoji) {
          next.removeAt(i);
          next.removeLast();
          break;
        }
      }
    };
  return r;
}

core::OutboxRoute starRoute(const char* kind, const char* method) {
  const bool starring = qstrcmp(method, "PUT") == 0;
  core::OutboxRoute r = route(kind, method, "^chat/rooms/([^/]+)/messages/([^/]+)/star$");
  r.dedupe = core::outboxKeyOf("star:", 2);
  r.queued = [starring](core::OutboxReplyInput&) {
    return core::queuedReply(QJsonObject{{"starred", starring}, {"version", 0}});
  };
  return r;
}

core::OutboxRoute markerRoute(const char* kind, const char* marker, const char* field, bool skipsPending) {
  const QString path = QStringLiteral("^chat/rooms/([^/]+)/") + QString::fromLatin1(marker) + u'$';
  core::OutboxRoute r = route(kind, "POST", path.toLatin1().constData());
  r.dedupe = core::outboxKeyOf((QString::fromLatin1(kind) + u':').toLatin1().constData(), 1);
  r.queued = [field = QString::fromLatin1(field), skipsPending](core::OutboxReplyInput& in) {
    const QJsonValue s = bodyOf(in.body).value(QStringLiteral("seq"));
    if (skipsPending && isInteger(s) && s.toInteger() >= core::kOptimisticSeqBase) {
      // It points at a message that is itself still queued: nothing to send.
      core::QueuedWrite w;
      w.reply = QJsonObject{{field, 0}};
      w.keep = false;
      return std::optional<core::QueuedWrite>(std::move(w));
    }
    return core::queuedReply(QJsonObject{{field, isInteger(s) ? s.toInteger() : 0}});
  };
  return r;
}

}  // namespace

void registerChatOutboxRoutes() {
  core::registerOutboxRoute(sendRoute());
  core::registerOutboxRoute(mediaRoute());
  core::registerOutboxRoute(reactionRoute("chat.react", "POST"));
  core::registerOutboxRoute(reactionRoute("chat.unreact", "DELETE"));
  core::registerOutboxRoute(starRoute("chat.star", "PUT"));
  core::registerOutboxRoute(starRoute("chat.unstar", "DELETE"));
  core::registerOutboxRoute(markerRoute("chat.read", "read", "last_read_seq", true));
  core::registerOutboxRoute(markerRoute("chat.delivered", "delivered", "delivered_seq", false));
}

void registerChatOffline() {
  static const bool registered = [] {
    registerChatOutboxRoutes();
    registerChatOfflineLists();
    return true;
  }();
  (void)registered;
}

QString mimeTypeForFileName(const QString& fileName, const QString& mediaKind) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
  const bool voice = mediaKind == u"voice";
  if (ext == u"jpg" || ext == u"jpeg") return QStringLiteral("image/jpeg");
  if (ext == u"png") return QStringLiteral("image/png");
  if (ext == u"webp") return QStringLiteral("image/webp");
  if (ext == u"heic") return QStringLiteral("image/heic");
  if (ext == u"gif") return QStringLiteral("image/gif");
  if (ext == u"mp4") return voice ? QStringLiteral("audio/mp4") : QStringLiteral("video/mp4");
  if (ext == u"mov") return QStringLiteral("video/quicktime");
  if (ext == u"m4a" || ext == u"aac") return QStringLiteral("audio/mp4");
  if (ext == u"ogg" || ext == u"opus") return QStringLiteral("audio/ogg");
  if (ext == u"webm") return voice ? QStringLiteral("audio/webm") : QStringLiteral("video/webm");
  if (ext == u"pdf") return QStringLiteral("application/pdf");
  if (ext == u"txt") return QStringLiteral("text/plain");
  if (ext == u"csv") return QStringLiteral("text/csv");
  if (ext == u"zip") return QStringLiteral("application/zip");
  return QStringLiteral("application/octet-stream");
}

QJsonObject madeUpMediaMessage(const QString& placeholder, const QString& roomId,
                               const platform::QueryParameters& query, qint64 byteCount, const QDateTime& now,
                               qint64 seq, const std::optional<QString>& userId) {
  auto first = [&](const char* name) -> std::optional<QString> {
    const QStringList v = query.values(QLatin1String(name));
    if (v.isEmpty()) return std::nullopt;
    return v.first();
  };
  const QString fileName = first("file_name").value_or(QString());
  const std::optional<QString> kind = first("kind");
  QJsonObject attachment{{"id", placeholder},
                         {"file_name", fileName},
                         {"content_type", mimeTypeForFileName(fileName, kind.value_or(QString()))},
                         {"size_bytes", byteCount}};
  if (kind) attachment.insert(QStringLiteral("media_kind"), *kind);
  for (const char* name : {"width", "height", "duration_ms"}) {
    bool ok = false;
    const qlonglong n = first(name).value_or(QString()).trimmed().toLongLong(&ok);
    if (ok) attachment.insert(QLatin1String(name), n);
  }
  if (const auto wave = first("waveform"); wave && !wave->isEmpty()) {
    QJsonArray points;
    for (const QString& part : wave->split(u',')) {
      bool ok = false;
      const qlonglong n = part.trimmed().toLongLong(&ok);
      if (ok) points.append(n);
    }
    attachment.insert(QStringLiteral("waveform"), points);
  }
  QJsonObject m{{"id", placeholder},
                {"room_id", roomId},
                {"body", first("caption").value_or(QString())},
                {"created_at", core::isoUtc(now)},
                {"mentions", QJsonArray()},
                {"reactions", QJsonArray()},
                {"reply_count", 0},
                {"seq", seq},
                {"version", 0},
                {"attachment", attachment}};
  m.insert(QStringLiteral("sender_user_id"), userId ? QJsonValue(*userId) : QJsonValue());
  return m;
}

QJsonArray madeUpReactions(core::ReactionCache& cache, const QString& messageId, const QString& emoji, bool adding) {
  QJsonArray list = cache.reactionsOf(messageId).value_or(QJsonArray());
  qsizetype at = -1;
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].toObject().value(QStringLiteral("emoji")).toString() == emoji) {
      at = i;
      break;
    }
  auto countOf = [](const QJsonObject& r, qint64 fallback) {
    const QJsonValue c = r.value(QStringLiteral("count"));
    return isInteger(c) ? c.toInteger() : fallback;
  };
  if (adding) {
    if (at < 0) {
      list.append(QJsonObject{{"emoji", emoji}, {"count", 1}, {"mine", true}});
    } else {
      QJsonObject r = list[at].toObject();
      if (!r.value(QStringLiteral("mine")).toBool()) {
        r.insert(QStringLiteral("count"), countOf(r, 0) + 1);
        r.insert(QStringLiteral("mine"), true);
        list[at] = r;
      }
    }
  } else if (at >= 0) {
    QJsonObject r = list[at].toObject();
    if (r.value(QStringLiteral("mine")).toBool()) {
      const qint64 count = countOf(r, 1);
      if (count <= 1) {
        list.removeAt(at);
      } else {
        r.insert(QStringLiteral("count"), count - 1);
        r.insert(QStringLiteral("mine"), false);
        list[at] = r;
      }
    }
  }
  cache.setReactions(messageId, list);
  return list;
}

std::optional<QJsonObject> addWrittenAt(const std::optional<QJsonValue>& body, const QDateTime& at) {
  if (!body || !body->isObject() || !at.isValid()) return std::nullopt;  // an unknown time is not sent
  QJsonObject o = body->toObject();
  auto set = [&](const char* k) {
    const QJsonValue v = o.value(QLatin1String(k));
    return !v.isUndefined() && !v.isNull();
  };
  if (set("written_at") || o.value(QStringLiteral("encrypted")).toBool(false) || set("card") || set("location") ||
      set("gif"))
    return std::nullopt;
  o.insert(QStringLiteral("written_at"), core::isoUtc(at));
  return o;
}

}  // namespace tarn::chat
