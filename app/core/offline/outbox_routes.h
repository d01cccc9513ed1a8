#pragma once
// Which writes may wait in the outbox while the server is away, and the pieces of the
// optimistic replies that stand in for the server's answer.
//
// A route is {kind, method, anchored pattern over the API path, dedupe-key builder, predicate,
// the replay statuses that mean "already applied"} and what the route does when its write is
// queued and replayed. The first fitting route wins. Core holds the account's own rows; each
// feature adds its rows with registerOutboxRoute when it starts, before the first request is
// matched (a route needs a kind no other route has).
//
// 409/412 on replay: 409 means "already applied" only where the server keys the write itself
// (a write keyed by its client id, a marker or toggle that is already in place); 412 (an
// If-Match that no longer holds) never does. Everywhere else the entry fails and stays visible
// until the user retries it.
// Threading: routes are registered before the event loop starts; used on the event loop only.

#include "app/platform/http/http_types.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarn::platform {
class HttpClient;
}  // namespace tarn::platform

namespace tarn::core {

class BlobStore;
struct OutboxEntry;

// Identity and per-item facts from earlier replies, for optimistic replies (one per account).
struct ReactionCache {
  std::optional<QString> currentUserId;
  // The last reply of a path a feature's optimistic reply builds on, by API path (its fact reader
  // keeps it).
  QHash<QString, QJsonObject> lastReplies;
  static constexpr int kMaxMessages = 2000;  // items whose reaction maps are kept

  std::optional<QJsonArray> reactionsOf(const QString& messageId) const;
  void setReactions(const QString& messageId, QJsonArray list);  // becomes the newest
  qsizetype reactionItems() const { return reactions_.size(); }
  std::optional<QString> newestReactionItem() const;

 private:
  // Item id to its reaction maps and the turn they were set in; the turns, oldest first, tell
  // which item goes past kMaxMessages. Each page of a room's history sets one per message.
  QHash<QString, std::pair<QJsonArray, qint64>> reactions_;
  std::map<qint64, QString> turns_;
  qint64 nextTurn_ = 0;
};

struct OutboxReplyInput {
  const platform::RequestOptions& request;
  const QRegularExpressionMatch& match;
  std::optional<QJsonValue> body;  // the JSON copy of the request body
  ReactionCache& cache;
  QDateTime now;
  qint64 seq = 0;  // the seq an item made up now takes (past every real one)
};

// What queueing a write gives: the optimistic reply and what the entry keeps beside the request.
struct QueuedWrite {
  std::optional<QJsonValue> reply;       // none: the caller gets the queued error
  std::optional<QString> placeholder;    // the made-up item's id
  std::optional<QString> room;           // the list the made-up item shows in
  std::optional<QJsonValue> storedBody;  // kept instead of the request's body
  QHash<QString, QByteArray> blobs;      // part name to bytes, kept beside the entry
  bool keep = true;                      // false: answered with `reply` and not queued
};

// A replayed entry the server took, for the route's follow-up.
struct OutboxSent {
  QString entryId;
  QString url;  // the entry's URL, without its query
  QJsonValue reply;
  std::shared_ptr<platform::HttpClient> client;
  std::shared_ptr<BlobStore> store;
};

struct OutboxRoute {
  QString kind;
  QString method;
  QRegularExpression pattern;
  std::function<QString(const QRegularExpressionMatch&)> dedupe;  // empty: no dedupe key
  std::function<bool(const platform::RequestOptions&)> accepts;   // empty: every request
  QList<int> appliedStatuses;                                     // replay answers that count as sent
  // The optimistic reply and what the entry keeps; none: the write is not queued. Empty: no reply.
  std::function<std::optional<QueuedWrite>(OutboxReplyInput&)> queued;
  // After the new entry joined the list: drops the entries it cancels out (itself included).
  std::function<void(QList<OutboxEntry>& entries, const platform::RequestOptions& request)> settle;
  // Parts kept in the store beside the entry (outboxBlobKey), removed once it is sent.
  QStringList blobParts;
  QString bodyBlob;  // the part replayed as the body; empty: the stored JSON body
  // The body tried first on replay; the stored one goes instead when `refusesFirst` says so.
  std::function<std::optional<QJsonObject>(const OutboxEntry&)> firstBody;
  std::function<bool(const platform::Response& refusal)> refusesFirst;
  // Runs once the server took the entry, before it leaves the list; its failures are its own.
  std::function<QCoro::Task<void>(OutboxSent sent)> afterSent;
};

const QList<OutboxRoute>& outboxRoutes();
void registerOutboxRoute(OutboxRoute route);
// The parts a feature's rows are made of.
OutboxRoute makeOutboxRoute(const char* kind, const char* method, const char* pattern);
std::function<QString(const QRegularExpressionMatch&)> outboxKeyOf(const char* prefix, int group);
std::optional<QueuedWrite> queuedReply(std::optional<QJsonValue> reply);
std::optional<QJsonObject> requestJsonObject(const platform::RequestOptions& request);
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
// A path whose GET answers bytes (kept and served as such); features register theirs when they
// start (an anchored pattern over the lower-case API path).
bool isBinaryApiPath(const std::optional<QString>& apiPath);
void registerBinaryApiPath(const QString& pattern);

// The transport failure a queued write without an optimistic reply fails with.
struct QueuedOfflineMarker : std::runtime_error {
  QueuedOfflineMarker() : std::runtime_error("queued until the app is back online") {}
};
platform::HttpException queuedOfflineError(const platform::RequestOptions& request);

QString isoUtc(const QDateTime& t);  // "2024-01-15T09:00:00.000Z"

}  // namespace tarn::core
