/*
 * Supplies the load and save functions for the list of heard voice messages, and the pure step
 * that adds an id to it. By default saves are dropped and loads give an empty list. The override
 * swaps in a pair that reads and writes one sealed blob, and builds that pair again when the
 * account epoch or the active account changes.
 */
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

}  // namespace

const platform::Provider<HeardVoicePersistence> heardVoicePersistenceProvider(
    QStringLiteral("heardVoicePersistenceProvider"), [](platform::Ref&) {
      return HeardVoicePersistence{[](QStringList ids) { return keepNothing(std::move(ids)); },
                                   [] { return nothingKept(); }};
    });

HeardVoicePersistence sealedHeardVoice(BlobStoreSource store, const platform::Clock& clock) {
  // The returned functions hold this bare pointer, so the clock has to outlive every copy of them.
  const platform::Clock* c = &clock;
  return HeardVoicePersistence{[store, c](QStringList ids) {
                                 return saveSealedTexts(store, c, QString::fromLatin1(kHeardVoiceBlobKey),
                                                        std::move(ids));
                               },
                               [store] { return loadSealedTexts(store, QString::fromLatin1(kHeardVoiceBlobKey)); }};
}

platform::Override sealedHeardVoiceOverride(BlobStoreSource current, const platform::Clock& clock) {
  const platform::Clock* c = &clock;
  return heardVoicePersistenceProvider.overrideWith([current, c](platform::Ref& ref) {
    (void)ref.watch(core::accountEpochProvider);
    (void)ref.watch(core::activeAccountIdProvider);
    return sealedHeardVoice(boundOnFirstUse(current), *c);
  });
}

QStringList withHeard(QStringList ids, const QString& id) {
  // Removing first moves a repeated id to the newest end: a, b, c with a heard again becomes b, c,
  // a.
  ids.removeAll(id);
  ids.append(id);
  // The oldest ids are at the front: with 2001 of them, mid(1) drops one.
  if (ids.size() > kHeardVoiceLimit) ids = ids.mid(ids.size() - kHeardVoiceLimit);
  return ids;
}

}  // namespace tarn::chat
