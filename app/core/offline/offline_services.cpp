/*
 * Builds one interceptor for the whole life of the service and gives it accessors that read the
 * current members at each call. rebuild(), run at the end of the constructor and again on each
 * account signal, replaces the objects behind those accessors. The store is made first there,
 * because the reply index and the outbox share it. Signals of the network controller start the
 * outbox's replays. Both entries in the CacheClearRegistry are exchanged together with the caches
 * they clear.
 */
#include "app/core/offline/offline_services.h"

#include "app/core/accounts/account_services.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/media_cache.h"
#include "app/core/offline/net_state.h"
#include "app/core/offline/offline_cache.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/detach.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace tarn::core {

namespace {
// The pointer is taken by value, so the coroutine's frame holds its own copy. With the controller
// already gone the task just ends, so deps.probe has a task to return either way.
QCoro::Task<void> probeOnce(QPointer<NetStateController> net) {
  if (!net) co_return;
  auto task = net->probe();
  co_await std::move(task);
}
}  // namespace

// The clock is kept by reference and its address goes to the interceptor and to each outbox, so it
// must outlive them all. The services and the controller are watched through QPointer and may go
// first.
OfflineServices::OfflineServices(AccountServices& services, NetStateController& net, QString offlineRoot,
                                 platform::Clock& clock, QObject* parent)
    : QObject(parent),
      services_(&services),
      net_(&net),
      root_(std::move(offlineRoot)),
      clock_(clock),
      keyring_(std::make_unique<BlobKeyring>(services.secureStore())) {
  OfflineInterceptor::Accessors a;
  QPointer<OfflineServices> self(this);
  a.blobStore = [self]() -> std::shared_ptr<BlobStore> { return self ? self->store_ : nullptr; };
  a.outbox = [self]() -> std::shared_ptr<Outbox> { return self ? self->outbox_ : nullptr; };
  a.reactionCache = [self]() -> std::shared_ptr<ReactionCache> { return self ? self->reactions_ : nullptr; };
  a.cacheIndex = [self]() -> std::shared_ptr<OfflineCacheIndex> { return self ? self->cacheIndex_ : nullptr; };
  QPointer<NetStateController> netRef(&net);
  a.netState = [netRef] { return netRef ? netRef->state() : types::NetState::online; };
  // In a step of its own: the request's own handling comes first.
  a.markNetState = [netRef](bool reached) {
    if (!netRef) return;
    QMetaObject::invokeMethod(
        netRef.data(),
        [netRef, reached] {
          if (!netRef) return;
          if (reached)
            netRef->markReachable();
          else
            netRef->noteNetworkFailure();
        },
        Qt::QueuedConnection);
  };
  a.clock = &clock_;
  interceptor_ = std::make_shared<OfflineInterceptor>(std::move(a));
  connect(&services, &AccountServices::accountEpochChanged, this, &OfflineServices::rebuild);
  connect(&services, &AccountServices::activeAccountIdChanged, this, &OfflineServices::rebuild);
  connect(&net, &NetStateController::backOnline, this, [this] {
    if (outbox_) platform::detach(outbox_->replayAll(), QStringLiteral("[outbox] replay"));
  });
  // A write queued after a failed request while the state stayed online (the recheck found the
  // server) would wait for a return that never comes: the next answer of the server sends it.
  // Entries already tried (a 5xx) wait for the next return as before.
  connect(&net, &NetStateController::reached, this, [this] {
    if (!outbox_ || outbox_->isReplaying()) return;
    // Two pending entries with 1 and 0 attempts give true because of the second; the first alone
    // starts nothing here.
    const bool pending = std::any_of(outbox_->entries().begin(), outbox_->entries().end(), [](const OutboxEntry& e) {
      return e.state == types::OutboxItemState::pending && e.attempts == 0;
    });
    if (pending) platform::detach(outbox_->replayAll(), QStringLiteral("[outbox] replay"));
  });
  // The signals report later changes only, so the first set of objects is made by hand; until then
  // the accessors give null.
  rebuild();
}

// The registry is shared by the process and would otherwise keep entries for caches that are gone.
// An id of 0 means nothing was registered.
OfflineServices::~OfflineServices() {
  dropMediaCache();
  if (replyClear_) CacheClearRegistry::instance().remove(replyClear_);
  if (outbox_) outbox_->dispose();
}

std::shared_ptr<platform::Interceptor> OfflineServices::requestAndErrorInterceptor() { return interceptor_; }

std::shared_ptr<platform::Interceptor> OfflineServices::responseInterceptor() {
  return interceptor_->responseInterceptor();
}

std::shared_ptr<MediaCache> OfflineServices::mediaCache() {
  if (!media_) {
    const std::optional<QString> id = services_ ? services_->activeAccountId() : std::nullopt;
    media_ = std::make_shared<MediaCache>(id ? defaultMediaCacheRoot() : QString(), id.value_or(QString()));
    // The registry's callbacks hold the cache weakly, so dropping media_ is not delayed by them; a
    // cache already gone counts 0 bytes.
    std::weak_ptr<MediaCache> weak = media_;
    mediaClear_ = CacheClearRegistry::instance().add(
        [weak] {
          if (auto cache = weak.lock()) cache->clear();
        },
        [weak]() -> qint64 {
          auto cache = weak.lock();
          return cache ? cache->diskBytes() : 0;
        });
  }
  return media_;
}

void OfflineServices::dropMediaCache() {
  if (mediaClear_) CacheClearRegistry::instance().remove(mediaClear_);
  // Zeroed so that a second call, as from the destructor after a rebuild, doesn't remove the same
  // entry again.
  mediaClear_ = 0;
  media_.reset();
}

void OfflineServices::rebuild() {
  dropMediaCache();
  // Holders of outbox() may keep the old one alive, so it is disposed explicitly, and disconnected
  // so that its changes no longer pass for those of the new one.
  if (outbox_) {
    outbox_->dispose();
    disconnect(outbox_.get(), nullptr, this, nullptr);
  }
  const std::optional<QString> id = services_ ? services_->activeAccountId() : std::nullopt;
  // A disk store needs both an account and a root; otherwise a NullBlobStore stands in, so store_
  // is never null from here on.
  if (id && !root_.isEmpty())
    store_ = std::make_shared<FileBlobStore>(*id, root_, *keyring_, clock_);
  else
    store_ = std::make_shared<NullBlobStore>();
  reactions_ = std::make_shared<ReactionCache>();
  cacheIndex_ = std::make_shared<OfflineCacheIndex>(store_, clock_);
  if (replyClear_) CacheClearRegistry::instance().remove(replyClear_);
  std::weak_ptr<OfflineCacheIndex> weakIndex = cacheIndex_;
  replyClear_ = CacheClearRegistry::instance().addAsync(
      [weakIndex]() -> QCoro::Task<void> {
        std::shared_ptr<OfflineCacheIndex> index = weakIndex.lock();
        // The inner coroutine captures nothing, so its task doesn't depend on the temporary lambda
        // that made it.
        if (!index) return []() -> QCoro::Task<void> { co_return; }();
        return index->clear();
      },
      [weakIndex]() -> qint64 {
        auto index = weakIndex.lock();
        return index ? index->diskBytes() : 0;
      });
  // Read now, so that the storage page counts the replies of earlier runs.
  platform::detach(cacheIndex_->loaded(), QStringLiteral("[offline] cache index"));
  Outbox::Deps deps;
  deps.store = store_;
  deps.clock = &clock_;
  deps.reactions = reactions_;
  QPointer<NetStateController> netRef = net_;
  deps.netState = [netRef] { return netRef ? netRef->state() : types::NetState::online; };
  QPointer<OfflineServices> self(this);
  // Looked up at each call, so the outbox gets the client that is current then, or null once
  // either owner is gone.
  deps.client = [self]() -> std::shared_ptr<platform::HttpClient> {
    return self && self->services_ ? self->services_->mainClients().main : nullptr;
  };
  deps.noteNetworkFailure = [netRef] {
    if (netRef) netRef->noteNetworkFailure();
  };
  deps.probe = [netRef] { return probeOnce(netRef); };
  outbox_ = std::make_shared<Outbox>(std::move(deps));
  // Connected before start(), so that entries changed by starting are reported too.
  connect(outbox_.get(), &Outbox::entriesChanged, this, &OfflineServices::outboxChanged);
  outbox_->start();
  // Made now, so that clearing the caches from the settings reaches files of earlier runs.
  if (id) (void)mediaCache();
  // Sent even when both outboxes are empty, since outbox() now returns another object.
  emit outboxChanged();
}

}  // namespace tarn::core
