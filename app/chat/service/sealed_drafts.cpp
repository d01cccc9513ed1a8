/*
 * Stores drafts, their contexts and plain lists of texts as JSON entries of a blob store, and
 * reads them back leniently. Each save or load asks its source for the store once and holds it
 * until done; a null store ends the call with nothing written or an empty result. The provider
 * override wraps the source so that one persistence object stays with the first store it gets.
 */
#include "app/chat/service/sealed_drafts.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/sealed.h"
#include "app/platform/async/clock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace tarn::chat {

namespace {

QJsonValue jsonOf(const std::optional<core::BlobEntry>& entry) {
  if (!entry || entry->raw) return QJsonValue(QJsonValue::Undefined);
  // A single JSON value: wrap it so that QJsonDocument reads any kind.
  const QJsonDocument doc = QJsonDocument::fromJson("[" + entry->bytes + "]");
  // Bytes {"a":1} become [{"a":1}] and give the object. Empty bytes make an empty array and
  // damaged ones no array, so both end as Undefined, like a missing or raw entry.
  return doc.isArray() && doc.array().size() == 1 ? doc.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

// The arguments are taken by value because they must outlast the suspensions; the clock is only
// borrowed and must live until the save ends.
QCoro::Task<void> saveBoth(BlobStoreSource source, const platform::Clock* clock, QJsonObject drafts,
                           QJsonObject contexts) {
  const std::shared_ptr<core::BlobStore> store = source ? source() : nullptr;
  if (!store) co_return;
  // Read once, so both entries carry the same time.
  const QDateTime now = clock->now();
  QCoro::Task<void> first = store->put(QString::fromLatin1(kDraftsBlobKey), core::BlobEntry::ofJson(drafts, now));
  co_await std::move(first);
  QCoro::Task<void> second =
      store->put(QString::fromLatin1(kDraftContextsBlobKey), core::BlobEntry::ofJson(contexts, now));
  // Reached only when the first put did not throw: a failure there leaves the stored contexts as
  // they were.
  co_await std::move(second);
}

QCoro::Task<StoredDrafts> loadBoth(BlobStoreSource source) {
  const std::shared_ptr<core::BlobStore> store = source ? source() : nullptr;
  if (!store) co_return StoredDrafts{};
  QCoro::Task<std::optional<core::BlobEntry>> first = store->get(QString::fromLatin1(kDraftsBlobKey));
  const std::optional<core::BlobEntry> drafts = co_await std::move(first);
  QCoro::Task<std::optional<core::BlobEntry>> second = store->get(QString::fromLatin1(kDraftContextsBlobKey));
  const std::optional<core::BlobEntry> contexts = co_await std::move(second);
  co_return StoredDrafts{jsonOf(drafts), jsonOf(contexts)};
}

}  // namespace

// Copies of the returned function share one cell, so whichever is called first binds them all. A
// null answer is not kept: the next call asks again.
BlobStoreSource boundOnFirstUse(BlobStoreSource current) {
  auto bound = std::make_shared<std::shared_ptr<core::BlobStore>>();
  return [current = std::move(current), bound] {
    if (!*bound && current) *bound = current();
    return *bound;
  };
}

QCoro::Task<void> saveSealedTexts(BlobStoreSource source, const platform::Clock* clock, QString key,
                                  QStringList texts) {
  const std::shared_ptr<core::BlobStore> store = source ? source() : nullptr;
  if (!store) co_return;
  QCoro::Task<void> putting = store->put(key, core::BlobEntry::ofJson(QJsonArray::fromStringList(texts), clock->now()));
  co_await std::move(putting);
}

QCoro::Task<QStringList> loadSealedTexts(BlobStoreSource source, QString key) {
  const std::shared_ptr<core::BlobStore> store = source ? source() : nullptr;
  if (!store) co_return QStringList();
  QCoro::Task<std::optional<core::BlobEntry>> getting = store->get(key);
  const std::optional<core::BlobEntry> entry = co_await std::move(getting);
  if (!entry || entry->raw) co_return QStringList();
  // Damaged bytes give a null document, whose array is empty, so the loop does not run.
  const QJsonDocument doc = QJsonDocument::fromJson(entry->bytes);
  QStringList out;
  for (const QJsonValue& v : doc.array())
    if (v.isString() && !v.toString().isEmpty()) out.append(v.toString());
  co_return out;
}

// Both functions hold the clock's address or a copy of the source, never this call's arguments;
// the clock must outlive the persistence.
DraftPersistence sealedDraftPersistence(BlobStoreSource store, const platform::Clock& clock) {
  const platform::Clock* c = &clock;
  return DraftPersistence{[store, c](QJsonObject drafts, QJsonObject contexts) {
                            return saveBoth(store, c, std::move(drafts), std::move(contexts));
                          },
                          [store] { return loadBoth(store); }};
}

platform::Override sealedDraftsOverride(BlobStoreSource current, const platform::Clock& clock) {
  const platform::Clock* c = &clock;
  return draftPersistenceProvider.overrideWith([current, c](platform::Ref& ref) {
    (void)ref.watch(core::accountEpochProvider);
    (void)ref.watch(core::activeAccountIdProvider);
    // A fresh cell for each rebuild: reusing one across accounts would keep the new account on the
    // old account's store.
    return sealedDraftPersistence(boundOnFirstUse(current), *c);
  });
}

}  // namespace tarn::chat
