#include "app/core/offline/outbox_routes.h"

#include "app/core/http/api_path.h"
#include "app/core/offline/sealed.h"

#include <QtCore/QVariant>

namespace tarn::core {

namespace {

const QString kBytesExtra = QStringLiteral("velk.outbox.bytes");

bool isText(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).isString(); }

std::optional<QJsonObject> bodyObject(const platform::RequestOptions& r) {
  const std::optional<QJsonValue> b = requestJsonBody(r);
  if (!b || !b->isObject()) return std::nullopt;
  return b->toObject();
}

OutboxRoute route(const char* kind, const char* method, const char* pattern,
                  std::function<QString(const QRegularExpressionMatch&)> dedupe = {},
                  std::function<bool(const platform::RequestOptions&)> accepts = {}, QList<int> applied = {}) {
  return OutboxRoute{QString::fromLatin1(kind),
                     QString::fromLatin1(method),
                     QRegularExpression(QString::fromLatin1(pattern)),
                     std::move(dedupe),
                     std::move(accepts),
                     std::move(applied),
                     {}};
}

std::function<QString(const QRegularExpressionMatch&)> keyOf(const char* prefix, int group) {
  return [prefix = QString::fromLatin1(prefix), group](const QRegularExpressionMatch& m) {
    return prefix + m.captured(group);
  };
}

QList<OutboxRoute>& table() {
  static QList<OutboxRoute> routes = [] {
    const QList<int> conflictApplied{409};
    QList<OutboxRoute> r;
    r << route(
        "chat.send", "POST", "^chat/rooms/([^/]+)/messages$", {},
        [](const platform::RequestOptions& req) {
          const auto o = bodyObject(req);
          if (!o || !isText(*o, "body") || !isText(*o, "client_id")) return false;
          if (o->value(QStringLiteral("body")).toString().trimmed().isEmpty()) return false;
          for (const char* k : {"parent_id", "attachment", "poll", "card", "location"})
            if (o->contains(QLatin1String(k))) return false;
          return true;
        },
        conflictApplied);
    r << route(
        "chat.media", "POST", "^chat/rooms/([^/]+)/attachments$", {},
        [](const platform::RequestOptions& req) { return queuedUploadBytes(req).has_value(); }, conflictApplied);
    r << route("chat.react", "POST", "^chat/rooms/([^/]+)/messages/([^/]+)/reactions$", {}, {}, conflictApplied);
    r << route("chat.unreact", "DELETE", "^chat/rooms/([^/]+)/messages/([^/]+)/reactions$", {}, {}, conflictApplied);
    r << route("chat.star", "PUT", "^chat/rooms/([^/]+)/messages/([^/]+)/star$", keyOf("star:", 2), {},
               conflictApplied);
    r << route("chat.unstar", "DELETE", "^chat/rooms/([^/]+)/messages/([^/]+)/star$", keyOf("star:", 2), {},
               conflictApplied);
    r << route("chat.read", "POST", "^chat/rooms/([^/]+)/read$", keyOf("chat.read:", 1), {}, conflictApplied);
    r << route("chat.delivered", "POST", "^chat/rooms/([^/]+)/delivered$", keyOf("chat.delivered:", 1), {},
               conflictApplied);
    r << route("sms.read", "POST", "^sms/conversations/([^/]+)/read$", keyOf("sms.read:", 1), {}, conflictApplied);
    r << route("inbox.read", "POST", "^inbox/conversations/([^/]+)/read$", keyOf("inbox.read:", 1), {},
               conflictApplied);
    // A status or presence answered 409 lost to another change: shown as failed.
    r << route(
        "me.status", "PATCH", "^me/status$", [](const QRegularExpressionMatch&) { return QStringLiteral("me.status"); },
        [](const platform::RequestOptions& req) {
          const auto o = bodyObject(req);
          return o && o->size() == 1 && isText(*o, "status_id");
        });
    r << route(
        "me.presence", "PUT", "^me/presence$",
        [](const QRegularExpressionMatch&) { return QStringLiteral("me.presence"); },
        [](const platform::RequestOptions& req) {
          const auto o = bodyObject(req);
          return o && isText(*o, "status");
        });
    return r;
  }();
  return routes;
}

}  // namespace

// ---- ReactionCache ----

std::optional<QJsonArray> ReactionCache::reactionsOf(const QString& messageId) const {
  for (const auto& [id, list] : reactions)
    if (id == messageId) return list;
  return std::nullopt;
}

void ReactionCache::setReactions(const QString& messageId, QJsonArray list) {
  for (qsizetype i = 0; i < reactions.size(); ++i)
    if (reactions[i].first == messageId) {
      reactions.removeAt(i);
      break;
    }
  reactions.append({messageId, std::move(list)});
  while (reactions.size() > kMaxMessages) reactions.removeFirst();
}

void ReactionCache::ingest(const QJsonValue& body) {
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
    setReactions(msg.value(QStringLiteral("id")).toString(), maps);
  }
}

// ---- routes ----

const QList<OutboxRoute>& outboxRoutes() { return table(); }

void registerOutboxRoute(OutboxRoute route) {
  Q_ASSERT(!outboxRouteOfKind(route.kind));
  table().append(std::move(route));
}

const OutboxRoute* outboxRouteOfKind(const QString& kind) {
  for (const OutboxRoute& r : table())
    if (r.kind == kind) return &r;
  return nullptr;
}

std::optional<OutboxRouteMatch> matchOutboxRoute(const platform::RequestOptions& request) {
  const std::optional<QString> path = apiPathOf(request.uri());
  if (!path) return std::nullopt;
  const QString method = request.method.toUpper();
  for (const OutboxRoute& r : table()) {
    if (r.method != method) continue;
    QRegularExpressionMatch m = r.pattern.match(*path);
    if (!m.hasMatch()) continue;
    if (r.accepts && !r.accepts(request)) continue;
    return OutboxRouteMatch{&r, std::move(m)};
  }
  return std::nullopt;
}

std::optional<QJsonValue> requestJsonBody(const platform::RequestOptions& request) {
  if (request.body.kind() != platform::RequestBody::Kind::json) return std::nullopt;
  const QJsonValue& v = request.body.jsonValue();
  if (v.isUndefined()) return std::nullopt;
  return v;
}

std::optional<QByteArray> queuedUploadBytes(const platform::RequestOptions& request) {
  const QVariant v = request.extra.value(kBytesExtra);
  if (!v.isValid()) return std::nullopt;
  const QByteArray bytes = v.toByteArray();
  if (bytes.isEmpty() || bytes.size() > kMaxUploadBytes) return std::nullopt;
  const QStringList ids = request.query.values(QStringLiteral("client_id"));
  if (ids.isEmpty() || ids.first().isEmpty()) return std::nullopt;
  return bytes;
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

QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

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
                {"created_at", isoUtc(now)},
                {"mentions", QJsonArray()},
                {"reactions", QJsonArray()},
                {"reply_count", 0},
                {"seq", seq},
                {"version", 0},
                {"attachment", attachment}};
  m.insert(QStringLiteral("sender_user_id"), userId ? QJsonValue(*userId) : QJsonValue());
  return m;
}

QJsonArray madeUpReactions(ReactionCache& cache, const QString& messageId, const QString& emoji, bool adding) {
  QJsonArray list = cache.reactionsOf(messageId).value_or(QJsonArray());
  qsizetype at = -1;
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].toObject().value(QStringLiteral("emoji")).toString() == emoji) {
      at = i;
      break;
    }
  auto countOf = [](const QJsonObject& r, qint64 fallback) {
    const QJsonValue c = r.value(QStringLiteral("count"));
    return c.isDouble() && c.toDouble() == static_cast<double>(c.toInteger()) ? c.toInteger() : fallback;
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

bool isBinaryApiPath(const std::optional<QString>& apiPath) {
  static const QRegularExpression binary(QStringLiteral("^voicemail/messages/[^/]+/audio$"));
  return apiPath && binary.match(apiPath->toLower()).hasMatch();
}

platform::HttpException queuedOfflineError(const platform::RequestOptions& request) {
  return platform::HttpException(platform::HttpFailureKind::connectionError, request, std::nullopt,
                                 QStringLiteral("queued until the app is back online"),
                                 std::make_exception_ptr(QueuedOfflineMarker()));
}

}  // namespace tarn::core
