#pragma once
// Which writes may wait in the outbox while the server is away, and the pieces of the
// optimistic replies that stand in for the server's answer.
//
// A route is {kind, method, anchored pattern over the API path, dedupe-key builder, predicate,
// the replay statuses that mean "already applied"}. The first fitting route wins. Features add
// their own rows with registerOutboxRoute before the first request is matched (a route needs a
// kind no other route has; its optimistic reply, if any, comes from `madeUpReply`).
//
// 409/412 on replay: 409 means "already applied" only where the server keys the write itself
// (a chat send or upload by its client id, a reaction or star that is already in place, a read
// or delivered marker at or past the sent one); 412 (an If-Match that no longer holds) never
// does. Everywhere else the entry fails and stays visible until the user retries it.
// Threading: event loop only.

#include "app/platform/http/http_types.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarn::core {

// Identity and reaction facts from earlier replies, for optimistic replies (one per account).
struct ReactionCache {
  std::optional<QString> currentUserId;
  std::optional<QJsonObject> meStatus;
  // Message id to its reaction maps, oldest first; at most kMaxMessages.
  QList<std::pair<QString, QJsonArray>> reactions;
  static constexpr int kMaxMessages = 2000;

  void ingest(const QJsonValue& body);
  std::optional<QJsonArray> reactionsOf(const QString& messageId) const;
  void setReactions(const QString& messageId, QJsonArray list);  // becomes the newest
};

struct OutboxReplyInput {
  const platform::RequestOptions& request;
  const QRegularExpressionMatch& match;
  std::optional<QJsonValue> body;  // the JSON copy of the request body
  ReactionCache& cache;
  QDateTime now;
};

struct OutboxRoute {
  QString kind;
  QString method;
  QRegularExpression pattern;
  std::function<QString(const QRegularExpressionMatch&)> dedupe;  // empty: no dedupe key
  std::function<bool(const platform::RequestOptions&)> accepts;   // empty: every request
  QList<int> appliedStatuses;                                     // replay answers that count as sent
  // For registered routes: the optimistic reply (none: the caller gets the queued error).
  std::function<std::optional<QJsonValue>(OutboxReplyInput&)> madeUpReply;
};

const QList<OutboxRoute>& outboxRoutes();
void registerOutboxRoute(OutboxRoute route);
const OutboxRoute* outboxRouteOfKind(const QString& kind);

struct OutboxRouteMatch {
  const OutboxRoute* route = nullptr;
  QRegularExpressionMatch match;
};
std::optional<OutboxRouteMatch> matchOutboxRoute(const platform::RequestOptions& request);
inline bool isQueueableWrite(const platform::RequestOptions& request) { return matchOutboxRoute(request).has_value(); }

// The request's JSON body, none when it has none.
std::optional<QJsonValue> requestJsonBody(const platform::RequestOptions& request);
// extra "velk.outbox.bytes" when it holds 1..12,582,912 bytes and the query has a client_id.
std::optional<QByteArray> queuedUploadBytes(const platform::RequestOptions& request);
QString mimeTypeForFileName(const QString& fileName, const QString& mediaKind);
QJsonObject madeUpMediaMessage(const QString& placeholder, const QString& roomId,
                               const platform::QueryParameters& query, qint64 byteCount, const QDateTime& now,
                               qint64 seq, const std::optional<QString>& userId);
QJsonArray madeUpReactions(ReactionCache& cache, const QString& messageId, const QString& emoji, bool adding);
bool isBinaryApiPath(const std::optional<QString>& apiPath);

// The transport failure a queued write without an optimistic reply fails with.
struct QueuedOfflineMarker : std::runtime_error {
  QueuedOfflineMarker() : std::runtime_error("queued until the app is back online") {}
};
platform::HttpException queuedOfflineError(const platform::RequestOptions& request);

QString isoUtc(const QDateTime& t);  // "2024-01-15T09:00:00.000Z"

}  // namespace tarn::core
