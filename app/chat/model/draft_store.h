#pragma once
// DraftStore: the user's unsent drafts, one text per key (a room's chatRoomKey or another key
// of the composer), and beside each its context: the message the draft replies to and the
// mentions. Both are kept oldest first, at most 200 each; a changed key becomes the newest.
// Changes are saved 600 ms after the last one through draftPersistenceProvider, which the chat
// services point at the account's sealed blob store ("msg-drafts", "msg-drafts-ctx"): drafts
// and reply contexts hold decrypted text and are never written in the clear. Without it the
// drafts live in memory only. Wiping the account's data empties them (purge).
// Threading: event loop only.

#include "app/chat/model/chat_message.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/state/provider.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

namespace tarn::chat {

inline constexpr int kMaxDrafts = 200;
inline constexpr int kMaxDraftLength = 16384;
inline constexpr platform::Millis kDraftSaveDelay{600};

// Keys in insertion order, oldest first.
template <typename V>
struct OrderedEntries {
  QList<std::pair<QString, V>> entries;

  const V* find(const QString& key) const {
    for (const auto& e : entries) {
      if (e.first == key) return &e.second;
    }
    return nullptr;
  }
  bool remove(const QString& key) {
    return entries.removeIf([&](const auto& e) { return e.first == key; }) > 0;
  }
  // Puts the key as the newest entry and drops the oldest while more than `limit` are kept.
  void putNewest(const QString& key, V value, int limit) {
    remove(key);
    entries.append({key, std::move(value)});
    while (entries.size() > limit) entries.removeFirst();
  }
  QJsonObject toJson() const {
    QJsonObject o;
    for (const auto& e : entries) o.insert(e.first, e.second);
    return o;
  }
  bool operator==(const OrderedEntries&) const = default;
};

using DraftTexts = OrderedEntries<QString>;

// What is stored, as the persistence reads it back (each may be absent or damaged).
struct StoredDrafts {
  QJsonValue drafts;
  QJsonValue contexts;
};

struct DraftPersistence {
  std::function<QCoro::Task<void>(QJsonObject drafts, QJsonObject contexts)> save;
  std::function<QCoro::Task<StoredDrafts>()> load;
};

extern const platform::Provider<DraftPersistence> draftPersistenceProvider;

// The context of a draft: "reply" (the reply target's JSON form, unless it exists only on
// this device) and "mentions" (only with a text to go with them).
QJsonObject draftContextFor(const std::optional<ChatMessage>& replyTarget, const QString& composerText,
                            const QMap<QString, QString>& mentions);

class DraftStore final : public platform::Notifier<DraftTexts> {
 public:
  DraftTexts build(platform::Ref& ref) override;

  void putDraft(const QString& key, const QString& text);
  QString draft(const QString& key) const;
  void putContext(const QString& key, const QJsonObject& context);
  std::optional<QJsonObject> context(const QString& key) const;
  const OrderedEntries<QJsonObject>& contexts() const { return contexts_; }
  bool dirty() const { return dirty_; }

  // Writes at once when something changed (a pending save is cancelled); a failed write
  // leaves the store dirty for the next save.
  QCoro::Task<void> flush();
  // Reads the stored drafts once: drafts typed meanwhile win, a stored context is taken only
  // for keys without one, damaged entries are skipped. Then `loaded` completes.
  QCoro::Task<void> load();
  const platform::Promise<void>& loaded() const { return loaded_; }
  // The account's data goes: every draft and context is dropped and the empty lists are
  // written at once. While the store lives this is its step of accountDataPurgersProvider.
  QCoro::Task<void> purge();

 private:
  void scheduleSave();
  void adoptStored(const StoredDrafts& stored);

  DraftPersistence persistence_;
  platform::TimerService* timers_ = nullptr;
  OrderedEntries<QJsonObject> contexts_;
  platform::Timer saveTimer_;
  bool dirty_ = false;
  bool loadStarted_ = false;
  platform::Promise<void> loaded_;
};

extern const platform::NotifierProvider<DraftStore> draftStoreProvider;

}  // namespace tarn::chat
