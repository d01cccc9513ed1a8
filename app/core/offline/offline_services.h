#pragma once
// The offline layer of the running app: for the active account, its sealed store, reaction
// cache and outbox (made again on every account epoch and account switch), the interceptors
// the client chain places, and the outbox's replay on every return to online.
// Threading: event loop only. May outlive the AccountServices and NetStateController it is given
// (clients keep its interceptors): it then stores nothing and queues nothing.

#include "app/core/accounts/account_services.h"
#include "app/core/http/client_chain.h"
#include "app/core/offline/net_state.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>

namespace tarn::platform {
class Clock;
}

namespace tarn::core {

class AccountServices;
class BlobKeyring;
class BlobStore;
class NetStateController;
class MediaCache;
class OfflineCacheIndex;
class OfflineInterceptor;
class Outbox;
struct ReactionCache;

class OfflineServices : public QObject, public OfflineLayer {
  Q_OBJECT
 public:
  // `offlineRoot` empty (as under the test harness): nothing is kept on disk.
  OfflineServices(AccountServices& services, NetStateController& net, QString offlineRoot, platform::Clock& clock,
                  QObject* parent = nullptr);
  ~OfflineServices() override;

  std::shared_ptr<platform::Interceptor> requestAndErrorInterceptor() override;
  std::shared_ptr<platform::Interceptor> responseInterceptor() override;

  std::shared_ptr<BlobStore> blobStore() const { return store_; }
  std::shared_ptr<Outbox> outbox() const { return outbox_; }
  std::shared_ptr<ReactionCache> reactionCache() const { return reactions_; }
  // The keys of the replies kept for offline reading (what clearing the caches removes).
  std::shared_ptr<OfflineCacheIndex> cacheIndex() const { return cacheIndex_; }
  // The active account's media cache (in the platform's cache folder), made on first use.
  std::shared_ptr<MediaCache> mediaCache();

 signals:
  void outboxChanged();  // the entries of the current outbox, or the outbox itself

 private:
  void rebuild();

  QPointer<AccountServices> services_;
  QPointer<NetStateController> net_;
  QString root_;
  platform::Clock& clock_;
  std::unique_ptr<BlobKeyring> keyring_;
  std::shared_ptr<BlobStore> store_;
  std::shared_ptr<ReactionCache> reactions_;
  std::shared_ptr<Outbox> outbox_;
  std::shared_ptr<MediaCache> media_;
  int mediaClear_ = 0;  // its entry in the CacheClearRegistry
  void dropMediaCache();
  std::shared_ptr<OfflineCacheIndex> cacheIndex_;
  int replyClear_ = 0;  // the kept replies' entry in the CacheClearRegistry
  std::shared_ptr<OfflineInterceptor> interceptor_;
};

}  // namespace tarn::core
