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
  OutboxRoute r;
  r.kind = QString::fromLatin1(kind);
  r.method = QString::fromLatin1(method);
  r.pattern = QRegularExpression(QString::fromLatin1(pattern));
  r.dedupe = std::move(dedupe);
  r.accepts = std::move(accepts);
  r.appliedStatuses = std::move(applied);
  return r;
}

std::function<QString(const QRegularExpressionMatch&)> keyOf(const char* prefix, int group) {
  return [prefix = QString::fromLatin1(prefix), group](const QRegularExpressionMatch& m) {
    return prefix + m.captured(group);
  };
}

std::optional<QueuedWrite> replyWith(std::optional<QJsonValue> reply) {
  QueuedWrite w;
  w.reply = std::move(reply);
  return w;
}

// The account's own rows; features register theirs.
QList<OutboxRoute>& table() {
  static QList<OutboxRoute> routes = [] {
    const QList<int> conflictApplied{409};
    QList<OutboxRoute> r;
    r << route("sms.read", "POST", "^sms/conversations/([^/]+)/read$", keyOf("sms.read:", 1), {}, conflictApplied);
    r << route("inbox.read", "POST", "^inbox/conversations/([^/]+)/read$", keyOf("inbox.read:", 1), {},
               conflictApplied);
    // A status or presence answered 409 lost to another change: shown as failed.
    OutboxRoute status = route(
        "me.status", "PATCH", "^me/status$", [](const QRegularExpressionMatch&) { return QStringLiteral("me.status"); },
        [](const platform::RequestOptions& req) {
          const auto o = bodyObject(req);
          return o && o->size() == 1 && isText(*o, "status_id");
        });
    status.queued = [](OutboxReplyInput& in) {
      if (!in.cache.meStatus || !in.body || !in.body->isObject()) return replyWith(std::nullopt);
      QJsonObject s = *in.cache.meStatus;
      s.insert(QStringLiteral("current_status_id"), in.body->toObject().value(QStringLiteral("status_id")));
      in.cache.meStatus = s;
      return replyWith(s);
    };
    r << status;
    OutboxRoute presence = route(
        "me.presence", "PUT", "^me/presence$",
        [](const QRegularExpressionMatch&) { return QStringLiteral("me.presence"); },
        [](const platform::RequestOptions& req) {
          const auto o = bodyObject(req);
          return o && isText(*o, "status");
        });
    presence.queued = [](OutboxReplyInput& in) {
      if (!in.body || !in.body->isObject()) return replyWith(std::nullopt);
      return replyWith(QJsonObject{{"user_id", in.cache.currentUserId.value_or(QString())},
                                   {"status", in.body->toObject().value(QStringLiteral("status"))},
                                   {"on_call", false},
                                   {"mobile", false}});
    };
    r << presence;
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

QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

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
