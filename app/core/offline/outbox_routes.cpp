/*
 * Holds the table of routes that decide which requests may be queued, and the helpers those routes
 * and the outbox share. Features add rows with registerOutboxRoute; enqueue finds one by request
 * through matchOutboxRoute, and replay finds it again by the stored kind through
 * outboxRouteOfKind. The reaction cache beside it keeps recent reaction lists for building
 * replies. The tables are shared by the whole process and have no lock.
 */
#include "app/core/offline/outbox_routes.h"

#include "app/core/http/api_path.h"
#include "app/core/offline/sealed.h"

#include <QtCore/QVariant>

namespace tarn::core {

namespace {

// The request extra under which an upload's raw bytes travel; queuedUploadBytes reads it.
const QString kBytesExtra = QStringLiteral("velk.outbox.bytes");

// Every row is a feature's, registered when it starts.
QList<OutboxRoute>& table() {
  // Created on first call, so registration works however early it happens.
  static QList<OutboxRoute> routes;
  return routes;
}

QList<QRegularExpression>& binaryPaths() {
  static QList<QRegularExpression> paths;
  return paths;
}

}  // namespace

// ---- ReactionCache ----

std::optional<QJsonArray> ReactionCache::reactionsOf(const QString& messageId) const {
  const auto it = reactions_.constFind(messageId);
  if (it == reactions_.cend()) return std::nullopt;
  return it->first;
}

void ReactionCache::setReactions(const QString& messageId, QJsonArray list) {
  // The old turn has to go first. If it stayed, eviction would reach it and remove the list just
  // set.
  if (const auto it = reactions_.constFind(messageId); it != reactions_.cend()) turns_.erase(it->second);
  const qint64 turn = nextTurn_++;
  reactions_.insert(messageId, {std::move(list), turn});
  turns_.emplace(turn, messageId);
  // The lowest turn is the message set longest ago. Reading a list doesn't renew its turn.
  while (reactions_.size() > kMaxMessages) {
    reactions_.remove(turns_.begin()->second);
    turns_.erase(turns_.begin());
  }
}

std::optional<QString> ReactionCache::newestReactionItem() const {
  if (turns_.empty()) return std::nullopt;
  return turns_.rbegin()->second;
}

// ---- routes ----

const QList<OutboxRoute>& outboxRoutes() { return table(); }

void registerOutboxRoute(OutboxRoute route) {
  // Kinds must be unique because stored entries find their route by kind. The check is active in
  // debug builds only.
  Q_ASSERT(!outboxRouteOfKind(route.kind));
  // Growing the list may move its rows, so register before anything holds a route pointer.
  table().append(std::move(route));
}

OutboxRoute makeOutboxRoute(const char* kind, const char* method, const char* pattern) {
  OutboxRoute r;
  r.kind = QString::fromLatin1(kind);
  r.method = QString::fromLatin1(method);
  r.pattern = QRegularExpression(QString::fromLatin1(pattern));
  return r;
}

std::function<QString(const QRegularExpressionMatch&)> outboxKeyOf(const char* prefix, int group) {
  // Copies the prefix into the function, which can then outlive the argument: prefix "pin:" and a
  // group holding 42 give "pin:42".
  return [prefix = QString::fromLatin1(prefix), group](const QRegularExpressionMatch& m) {
    return prefix + m.captured(group);
  };
}

std::optional<QueuedWrite> queuedReply(std::optional<QJsonValue> reply) {
  QueuedWrite w;
  w.reply = std::move(reply);
  return w;
}

std::optional<QJsonObject> requestJsonObject(const platform::RequestOptions& request) {
  const std::optional<QJsonValue> b = requestJsonBody(request);
  if (!b || !b->isObject()) return std::nullopt;
  return b->toObject();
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
  // The first row that fits wins, so registration order matters where patterns overlap. A row
  // whose accepts hook declines lets later rows try.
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
  // An upload without a non-empty client_id is not queued, nor is one that is empty or over the
  // size limit.
  const QStringList ids = request.query.values(QStringLiteral("client_id"));
  if (ids.isEmpty() || ids.first().isEmpty()) return std::nullopt;
  return bytes;
}

// 14:00 at +02:00 is written as 12:00:00.000Z.
QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

bool isBinaryApiPath(const std::optional<QString>& apiPath) {
  if (!apiPath) return false;
  // The path is lowered before matching, so patterns must be written in lower case.
  const QString lower = apiPath->toLower();
  for (const QRegularExpression& p : binaryPaths())
    if (p.match(lower).hasMatch()) return true;
  return false;
}

void registerBinaryApiPath(const QString& pattern) { binaryPaths().append(QRegularExpression(pattern)); }

platform::HttpException queuedOfflineError(const platform::RequestOptions& request) {
  // Has no response, like a real connection failure, so ordinary error handling applies; the inner
  // marker lets a caller tell that the write was queued.
  return platform::HttpException(platform::HttpFailureKind::connectionError, request, std::nullopt,
                                 QStringLiteral("queued until the app is back online"),
                                 std::make_exception_ptr(QueuedOfflineMarker()));
}

}  // namespace tarn::core
