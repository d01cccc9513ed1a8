/*
 * Keeps the recently picked emoji in memory and mirrors them through a pair of functions, one to
 * save and one to load. By default the pair stores nothing; an override replaces it with the
 * sealed blob store of the current account. The provider creates the list and starts loading at
 * once, the stored emoji are merged in when they arrive, and each pick updates the list, announces
 * it and then saves all of it. Storage failures are noted and leave the list in memory as it is.
 */
#include "app/chat/room/recent_emoji.h"

#include "app/chat/room/emoji_catalogue.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/sealed.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>

namespace tarn::chat {

namespace {

// These two are coroutines only so that the default pair can be awaited just like the real store.
QCoro::Task<void> keepNothing(QStringList) { co_return; }
QCoro::Task<QStringList> nothingKept() { co_return QStringList(); }

}  // namespace

// Without an override the recent emoji last only as long as the list object.
const platform::Provider<RecentEmojiPersistence> recentEmojiPersistenceProvider(
    QStringLiteral("recentEmojiPersistenceProvider"), [](platform::Ref&) {
      return RecentEmojiPersistence{[](QStringList e) { return keepNothing(std::move(e)); },
                                    [] { return nothingKept(); }};
    });

RecentEmojiPersistence sealedRecentEmoji(BlobStoreSource store, const platform::Clock& clock) {
  // Only the address is kept, so the clock must outlive each copy of the returned pair.
  const platform::Clock* c = &clock;
  return RecentEmojiPersistence{[store, c](QStringList e) {
                                  return saveSealedTexts(store, c, QString::fromLatin1(kRecentEmojiBlobKey),
                                                         std::move(e));
                                },
                                [store] { return loadSealedTexts(store, QString::fromLatin1(kRecentEmojiBlobKey)); }};
}

platform::Override sealedRecentEmojiOverride(BlobStoreSource current, const platform::Clock& clock) {
  const platform::Clock* c = &clock;
  // Watching the epoch and the active account builds a new pair when either changes. The list's
  // provider watches this one in turn, so a new list is made too and picks are not carried from
  // one account to the next.
  return recentEmojiPersistenceProvider.overrideWith([current, c](platform::Ref& ref) {
    (void)ref.watch(core::accountEpochProvider);
    (void)ref.watch(core::activeAccountIdProvider);
    return sealedRecentEmoji(boundOnFirstUse(current), *c);
  });
}

RecentEmoji::RecentEmoji(RecentEmojiPersistence persistence) : persistence_(std::move(persistence)) {}

void RecentEmoji::start() {
  // The stored list is read once per object; further calls do nothing.
  if (started_) return;
  started_ = true;
  // The lambda captures nothing and takes its data as parameters, because these are copied into
  // the coroutine, while captures would be gone with the lambda when start returns.
  auto run = [](QPointer<RecentEmoji> self, RecentEmojiPersistence p) -> QCoro::Task<void> {
    QStringList stored;
    QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
      QCoro::Task<QStringList> loading = p.load();
      stored = co_await std::move(loading);
    });
    const platform::Outcome<void> ran = co_await std::move(attempt);
    if (!ran) {
      platform::noteHandledFailure("chat.room", "the recent emoji were not read; the list stays", ran.failure());
      co_return;  // unreadable: the list stays as it is
    }
    // The pointer turns null when the list is destroyed during the load, so it is tested before
    // each use that follows the wait.
    if (!self) co_return;
    // The current list goes into the merge as well, since picks may have been added while the load
    // was waiting.
    self->list_ = mergeStoredRecent(self->list_, stored);
    emit self->changed();
  };
  platform::detach(run(QPointer<RecentEmoji>(this), persistence_), QStringLiteral("chat recent emoji"));
}

void RecentEmoji::add(const QString& emoji) {
  if (emoji.isEmpty()) return;
  list_ = withRecentEmoji(list_, emoji);
  // The pick is shown before it is saved, so a slow or failing store does not hold up the screen.
  emit changed();
  auto save = [](RecentEmojiPersistence p, QStringList list) -> QCoro::Task<void> {
    QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
      QCoro::Task<void> saving = p.save(std::move(list));
      co_await std::move(saving);
    });
    const platform::Outcome<void> ran = co_await std::move(attempt);
    if (!ran) {
      platform::noteHandledFailure("chat.room", "the recent emoji were not saved; the next pick writes them again",
                                   ran.failure());
    }
  };
  // The save gets its own copies of the pair and the list: it can finish after this object is
  // gone, and later picks do not alter what it writes.
  platform::detach(save(persistence_, list_), QStringLiteral("chat recent emoji save"));
}

const platform::Provider<std::shared_ptr<RecentEmoji>> recentEmojiProvider(
    QStringLiteral("recentEmojiProvider"), [](platform::Ref& ref) {
      // A change of the persistence makes a new object here, so holders must take the list from
      // the provider again rather than keep the old pointer.
      auto recent = std::make_shared<RecentEmoji>(ref.watch(recentEmojiPersistenceProvider));
      recent->start();
      return recent;
    });

}  // namespace tarn::chat
