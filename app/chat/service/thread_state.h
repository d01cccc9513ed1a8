#pragma once
// ThreadState: what the thread view keeps of one thread (a root message and its replies) while
// it is shown: loading with the read mark, reloading on the room's new or changed messages,
// replying (also into the room), following. Results that arrive after dispose() are dropped.
// Threading: event loop only; made with create(), running tasks keep it alive.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/subscription.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::chat {

class ChatCollabService;
class ClientIdSource;

// "all" or "here" when the text calls on everyone with @all / @here (any letter case); none
// otherwise.
std::optional<QString> mentionScopeOf(const QString& text);
// The members a mention query suggests, in their order: those whose name, or a word of it,
// starts with the query (every member for an empty one), the user left out, at most 6.
QList<ChatMember> mentionCandidates(const QList<ChatMember>& members, const QString& query, const QString& myUserId);
// "all", then "here", where they start with the query; none unless everyone may be called on.
QStringList scopeCandidates(const QString& query, bool mayMentionAll);

class ThreadState : public std::enable_shared_from_this<ThreadState> {
 public:
  static std::shared_ptr<ThreadState> create(QString roomId, QString rootId, std::shared_ptr<ChatCollabService> collab,
                                             std::shared_ptr<ChatEventFeed> feed);
  // The account's services and chat feed from the container.
  static std::shared_ptr<ThreadState> create(platform::ProviderContainer& container, QString roomId, QString rootId);
  ~ThreadState();

  // Loads with the read mark and follows the room's events.
  void open();
  void dispose();

  QCoro::Task<void> load(bool markRead = false);
  // False when nothing was sent (text not sendable, or a send is running).
  QCoro::Task<bool> sendReply(QString text);
  QCoro::Task<void> toggleFollow();
  void setAlsoInChat(bool on) { alsoInChat_ = on; }
  void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }
  // Told the user's state of the thread once the server took the read mark (its root's copies
  // elsewhere still count the answers read now as new).
  void setMarkedRead(std::function<void(const ChatThreadState&)> marked) { markedRead_ = std::move(marked); }

  const std::optional<ChatMessage>& root() const { return root_; }
  const QList<ChatMessage>& replies() const { return replies_; }
  bool following() const { return following_; }
  bool loaded() const { return loaded_; }
  bool failed() const { return failed_; }
  bool sending() const { return sending_; }
  bool alsoInChat() const { return alsoInChat_; }
  // The last failed reply or follow.
  const std::optional<ChatError>& error() const { return error_; }

 private:
  ThreadState(QString roomId, QString rootId, std::shared_ptr<ChatCollabService> collab,
              std::shared_ptr<ChatEventFeed> feed);
  void onEvent(const ChatStreamItem& item);
  void changed();

  QString roomId_;
  QString rootId_;
  std::shared_ptr<ChatCollabService> collab_;
  std::shared_ptr<ChatEventFeed> feed_;
  std::unique_ptr<ClientIdSource> clientIds_;
  platform::Subscription subscription_;
  std::function<void()> changed_;
  std::function<void(const ChatThreadState&)> markedRead_;
  std::optional<ChatMessage> root_;
  QList<ChatMessage> replies_;
  std::optional<ChatError> error_;
  bool following_ = false;
  platform::Generation loads_;
  // Moves with each follow change made here, asked and answered.
  platform::Generation followChanges_;
  bool loaded_ = false;
  bool failed_ = false;
  bool sending_ = false;
  bool alsoInChat_ = false;
  bool disposed_ = false;
};

}  // namespace tarn::chat
