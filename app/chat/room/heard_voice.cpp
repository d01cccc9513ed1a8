#include "app/chat/room/heard_voice.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/sealed.h"
#include "app/platform/async/clock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace tarn::chat {

namespace {

QCoro::Task<void> keepNothing(QStringList) { co_return; }
QCoro::Task<QStringList> nothingKept() { co_return QStringList(); }

QCoro::Task<void> saveIds(BlobStoreSource source, const platform::Clock* clock, QStringList ids) {
  const std::shared_ptr<core::BlobStore> store = source ? source() : nullptr;
  if (!store) co_return;
  QCoro::Task<void> putting = store->put(QString::fromLatin1(kHeardVoiceBlobKey),
                                         core::BlobEntry::ofJson(QJsonArray::fromStringList(ids), clock->now()));
  co_await std::move(putting);
}

QCoro::Task<QStringList> loadIds(BlobStoreSource source) {
  const std::shared_ptr<core::BlobStore> store = source ? source() : nullptr;
  if (!store) co_return QStringList();
  QCoro::Task<std::optional<core::BlobEntry>> getting = store->get(QString::fromLatin1(kHeardVoiceBlobKey));
  const std::optional<core::BlobEntry> entry = co_await std::move(getting);
  if (!entry || entry->raw) co_return QStringList();
  const QJsonDocument doc = QJsonDocument::fromJson(entry->bytes);
  QStringList ids;
  // A damaged entry reads as nothing heard; entries that are not text are skipped.
  for (const QJsonValue& v : doc.array())
    if (v.isString()) ids.append(v.toString());
  co_return ids;
}

}  // namespace

const platform::Provider<HeardVoicePersistence> heardVoicePersistenceProvider(
    QStringLiteral("heardVoicePersistenceProvider"), [](platform::Ref&) {
      return HeardVoicePersistence{[](QStringList ids) { return keepNothing(std::move(ids)); },
                                   [] { return nothingKept(); }};
    });

HeardVoicePersistence sealedHeardVoice(BlobStoreSource store, const platform::Clock& clock) {
  const platform::Clock* c = &clock;
  return HeardVoicePersistence{[store, c](QStringList ids) { return saveIds(store, c, std::move(ids)); },
                               [store] { return loadIds(store); }};
}

platform::Override sealedHeardVoiceOverride(BlobStoreSource current, const platform::Clock& clock) {
  const platform::Clock* c = &clock;
  return heardVoicePersistenceProvider.overrideWith([current, c](platform::Ref& ref) {
    (void)ref.watch(core::accountEpochProvider);
    (void)ref.watch(core::activeAccountIdProvider);
    auto bound = std::make_shared<std::shared_ptr<core::BlobStore>>();
    BlobStoreSource once = [current, bound] {
      if (!*bound && current) *bound = current();
      return *bound;
    };
    return sealedHeardVoice(std::move(once), *c);
  });
}

QStringList withHeard(QStringList ids, const QString& id) {
  ids.removeAll(id);
  ids.append(id);
  if (ids.size() > kHeardVoiceLimit) ids = ids.mid(ids.size() - kHeardVoiceLimit);
  return ids;
}

}  // namespace tarn::chat
