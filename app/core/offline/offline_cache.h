#pragma once
// The offline layer of the account's client chain: GET replies kept in the sealed store and
// served while the server is away (marked "x-velk-offline-saved-at"), queueable writes handed
// to the outbox, and the network state told what each request met.
//
// It stands first in the chain (request and error handlers) and last (response handler, the
// interceptor responseInterceptor() gives). Every accessor is read at the moment of use, so an
// account switch needs no new interceptor. Every cache step swallows its own failures.
// Threading: event loop only.

#include "app/core/offline/outbox_routes.h"
#include "app/platform/async/serial_queue.h"
#include "app/platform/http/interceptor.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class Clock;
}

namespace tarn::core {

class BlobStore;
class OfflineCacheIndex;
class Outbox;

inline constexpr const char* kOfflineExtra = "velk.offline";
inline constexpr const char* kReplayExtra = "velk.outbox.replay";
inline constexpr const char* kSavedAtHeader = "x-velk-offline-saved-at";

// "GET scheme://host:port/path?a=1&a=2&b=3" (names sorted, values of one name sorted).
QString offlineCacheKey(const platform::RequestOptions& request);
std::optional<types::OfflineSection> cacheGroupOf(const QString& apiPath);
bool isOfflineCacheable(const platform::RequestOptions& request);

// A list whose kept pages follow the outbox and the writes made since: its newest page shows
// the queued items after the real ones, and an item a write answered with replaces its copy in
// every kept page of the list.
struct OfflineList {
  QRegularExpression page;  // a page's API path; capture 1 names the list
  QRegularExpression item;  // one item's API path; capture 1 names the list, 2 the item's id
  std::function<bool(const platform::RequestOptions&)> takesQueued;  // empty: every page
  std::function<QJsonArray(const QList<struct OutboxEntry>& entries, const QString& list,
                           const std::optional<QString>& currentUserId)>
      queuedItems;
};

// The parts of the cache a feature brings, registered when it starts, before the first request
// is matched: the API paths it keeps (by prefix, the longest wins), what its replies tell the
// optimistic replies, and its lists.
void registerOfflineCacheGroup(types::OfflineSection section, const QStringList& prefixes);
void registerOfflineFactReader(
    std::function<void(const QString& apiPath, const QJsonValue& body, ReactionCache&)> read);
void registerOfflineList(OfflineList list);

class OfflineInterceptor : public platform::Interceptor, public std::enable_shared_from_this<OfflineInterceptor> {
 public:
  struct Accessors {
    std::function<std::shared_ptr<BlobStore>()> blobStore;
    std::function<types::NetState()> netState;        // empty or failing: online
    std::function<void(bool reached)> markNetState;   // applied in a deferred step by the caller
    std::function<std::shared_ptr<Outbox>()> outbox;  // may give none
    std::function<std::shared_ptr<ReactionCache>()> reactionCache;
    std::function<std::shared_ptr<OfflineCacheIndex>()> cacheIndex;  // may give none
    platform::Clock* clock = nullptr;
  };
  explicit OfflineInterceptor(Accessors accessors);

  QCoro::Task<platform::RequestAction> onRequest(platform::RequestOptions options) override;
  QCoro::Task<platform::ErrorAction> onError(platform::HttpException error) override;
  std::shared_ptr<platform::Interceptor> responseInterceptor();
  QCoro::Task<platform::ResponseAction> handleReply(platform::Response reply);

  QCoro::Task<std::optional<platform::Response>> serveFromOfflineCache(platform::RequestOptions options);
  QCoro::Task<std::optional<platform::Response>> queueOfflineWrite(platform::RequestOptions options);
  QCoro::Task<void> storeOfflineReply(platform::RequestOptions options, QJsonValue body, QByteArray bytes);
  void rememberOfflineFacts(const platform::RequestOptions& options, const QJsonValue& body);
  void indexListPage(const platform::RequestOptions& options);
  void appendQueuedItems(platform::Response& reply);
  QCoro::Task<void> patchKeptPages(platform::RequestOptions options, QJsonValue body);

 private:
  types::NetState currentNetState() const;
  QDateTime now() const;

  Accessors a_;
  QHash<QString, QSet<QString>> pagesOfList_;  // "<list's row>:<list>" to the keys of its kept pages
  std::shared_ptr<platform::Interceptor> response_;
};

// The keys of the replies kept for offline reading, saved sealed in the same store as they are.
// The store also holds the outbox and other records under hashed names, so clearing the
// caches removes the noted replies (and the index) and nothing else. A key is noted before its
// reply is written: a crash between the two leaves a key without a reply, never the reverse.
// Threading: event loop only. Made with std::make_shared.
class OfflineCacheIndex : public std::enable_shared_from_this<OfflineCacheIndex> {
 public:
  static constexpr const char* kRecordKey = "offline-cache:index";

  OfflineCacheIndex(std::shared_ptr<BlobStore> store, platform::Clock& clock);

  // Reads the saved index once (every call waits for it) and forgets keys whose reply is gone.
  QCoro::Task<void> loaded();
  QCoro::Task<void> note(QString key);
  // Removes every noted reply and the index itself.
  QCoro::Task<void> clear();
  // What the noted replies and the index take on disk now.
  qint64 diskBytes() const;
  QSet<QString> keys() const { return keys_; }

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> save();

  std::shared_ptr<BlobStore> store_;
  platform::Clock& clock_;
  platform::AsyncMutex mutex_;
  bool loaded_ = false;
  QSet<QString> keys_;
};

}  // namespace tarn::core
