#pragma once
// The outbox: writes made while the server is away, kept in the account's sealed store under
// "outbox:v1" (upload bytes beside it) and replayed oldest first when the server is back.
//
// - Enqueue waits for the stored list to be loaded, so a queued entry never gets overwritten
//   by it; after every wait it checks that it is still the account's live outbox.
// - A stored list that cannot be read is put aside under "outbox:v1:aside:<time>" with a log
//   line and the outbox starts empty; nothing is written over a list the store could not
//   read yet (its key unavailable): the next save reads it first and keeps its entries.
// - Saves go one after another and write the list as it is when they run.
// - Replay outcomes: sent (removed), failed (kept and shown as failed; only retry() makes it
//   pending again), unreachable (the loop stops). A 5xx is tried three times in all; which
//   statuses count as "already applied" is the route's (outbox_routes.h), as is everything a
//   kind of write does beyond the generic queue and replay (its reply, kept parts, follow-up).
// Threading: event loop only. Made with std::make_shared; running tasks keep it alive.

#include "app/core/offline/outbox_routes.h"
#include "app/platform/async/promise.h"
#include "app/platform/async/serial_queue.h"
#include "app/platform/http/http_types.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class Clock;
class HttpClient;
}  // namespace tarn::platform

namespace tarn::core {

class BlobStore;

inline constexpr const char* kOutboxKey = "outbox:v1";
inline constexpr qint64 kOptimisticSeqBase = 1'099'511'627'776;  // 2^40

struct OutboxEntry {
  QString id;
  QString kind;
  QString method;
  QString url;
  QJsonObject query;  // text values; a repeated name holds a list of texts
  std::optional<QJsonValue> body;
  QMap<QString, QString> headers;
  std::optional<QString> dedupe;
  std::optional<QString> placeholder;
  std::optional<QString> room;
  QDateTime at;  // invalid when the stored time could not be read
  int attempts = 0;
  types::OutboxItemState state = types::OutboxItemState::pending;
  std::optional<int> status;

  QByteArray toJsonText() const;  // keys in the stored order
  QJsonObject toJson() const;
  static std::optional<OutboxEntry> fromJson(const QJsonValue& value);
  bool operator==(const OutboxEntry&) const = default;
};

QString outboxBlobKey(const QString& entryId, const QString& part);  // part: "file" or "thumb"
// Placeholders of entries whose replay succeeded (process-wide).
QSet<QString>& sentPlaceholders();

enum class ReplayOutcome { sent, failed, unreachable };

struct EnqueueResult {
  std::optional<QJsonValue> body;
};

class Outbox : public QObject, public std::enable_shared_from_this<Outbox> {
  Q_OBJECT
 public:
  struct Deps {
    std::shared_ptr<BlobStore> store;
    platform::Clock* clock = nullptr;
    std::shared_ptr<ReactionCache> reactions;
    std::function<types::NetState()> netState;                      // empty: online
    std::function<std::shared_ptr<platform::HttpClient>()> client;  // the account's main client
    std::function<void()> noteNetworkFailure;
    std::function<QCoro::Task<void>()> probe;  // one reachability probe
  };
  explicit Outbox(Deps deps);
  ~Outbox() override;

  // Starts the load (call once after make_shared).
  void start();
  // Ends this outbox: running work stops at its next check.
  void dispose();
  bool isLive() const { return live_; }

  const QList<OutboxEntry>& entries() const { return entries_; }
  std::optional<OutboxEntry> entryByPlaceholder(const QString& placeholder) const;
  QCoro::Task<void> loaded();  // the load in progress

  QCoro::Task<std::optional<EnqueueResult>> enqueue(platform::RequestOptions request);
  // Keeps a "thumb" part beside a queued entry whose route keeps one.
  QCoro::Task<bool> attachThumbnail(QString placeholder, QByteArray bytes);
  QCoro::Task<void> replayAll();
  QCoro::Task<ReplayOutcome> replayOne(OutboxEntry entry);
  QCoro::Task<void> retry(QString idOrPlaceholder);
  void setEntries(QList<OutboxEntry> entries);
  QCoro::Task<void> saved();  // resolves once every save started so far has finished
  bool isReplaying() const { return replaying_; }

 signals:
  void entriesChanged();

 private:
  QCoro::Task<void> load();
  QCoro::Task<bool> readStored(bool initial);
  QCoro::Task<void> save();
  QCoro::Task<platform::Response> sendEntry(std::shared_ptr<platform::HttpClient> client, OutboxEntry entry,
                                            platform::RequestBody data, std::optional<QJsonObject> fallback);
  void removeSent(const OutboxEntry& entry);
  void replaceEntry(const OutboxEntry& entry);
  QDateTime now() const;

  Deps deps_;
  QList<OutboxEntry> entries_;
  bool live_ = true;
  bool replaying_ = false;
  bool storeRead_ = false;  // the stored list was read (or found absent) through a usable store
  qint64 counter_ = 0;
  platform::Promise<void> loadDone_;
  platform::SerialQueue saves_;
};

}  // namespace tarn::core
