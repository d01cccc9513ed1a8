#pragma once
// The emoji this account picked last (most recent first, at most 32), kept in the account's
// sealed store under "chat-emoji-recent". One RecentEmoji per account: recentEmojiProvider is
// made again with the persistence, which follows the account epoch. Without an account store
// nothing is kept across runs. A failed or damaged read or write loses nothing the user sees.
// Threading: event loop.

#include "app/chat/service/sealed_drafts.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarn::chat {

inline constexpr const char* kRecentEmojiBlobKey = "chat-emoji-recent";

struct RecentEmojiPersistence {
  std::function<QCoro::Task<void>(QStringList emoji)> save;
  std::function<QCoro::Task<QStringList>()> load;
};

extern const platform::Provider<RecentEmojiPersistence> recentEmojiPersistenceProvider;
RecentEmojiPersistence sealedRecentEmoji(BlobStoreSource store, const platform::Clock& clock);
// The run's recentEmojiPersistenceProvider, made again for every account epoch and switch.
platform::Override sealedRecentEmojiOverride(BlobStoreSource current, const platform::Clock& clock);

class RecentEmoji : public QObject {
  Q_OBJECT
 public:
  explicit RecentEmoji(RecentEmojiPersistence persistence);
  const QStringList& list() const { return list_; }
  // Reads the stored list once; picks made before it arrives stay first.
  void start();
  void add(const QString& emoji);

 signals:
  void changed();

 private:
  RecentEmojiPersistence persistence_;
  QStringList list_;
  bool started_ = false;
};

extern const platform::Provider<std::shared_ptr<RecentEmoji>> recentEmojiProvider;

}  // namespace tarn::chat
