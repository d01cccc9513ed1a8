#pragma once
// ChatRoomState: what the room screen keeps of one open room, without the screen itself: the
// loaded messages and their loading (first page, older pages, catch-up, re-paging), the read
// and delivered marks, and the send road (pending composer messages, their delivery one after
// another, pairing with the server's copies, retry, edits and deletes).
//
// - Loaded messages are only ever changed through mergeMessages, so pages that overlap (a
//   catch-up beside a re-page) are safe; placeholders whose outbox entry went through are
//   dropped on the next merge.
// - A composer message shows at once as "local:<client id>" with seq 2^41 + its position among
//   the unpaired pending messages. Deliveries run one after another in written order. The reply
//   (the server's copy, or the offline layer's "pending:<client id>" stand-in) takes its place.
//   A server copy that reaches the list through loading first is paired with the pending
//   message (me as sender, later seq, same parent, same body) and hides it.
// - Nothing goes out in plaintext to a room whose end-to-end state is not known: a delivery
//   first waits for the room's e2e_enabled (e2eEnabled(): on when the list's entry or the
//   detail says so, since a room is never turned back); when the detail cannot be loaded the
//   message fails unsent. The state is read again at each delivery, so a message written (or
//   failed) before the room was turned encrypted leaves encrypted. An encrypted room's text
//   goes only through the device's encryptor; without one it fails. Edits go as plain text, so
//   only in rooms known to be plain.
// - A catch-up asked for while one runs makes that one run once more and returns with it, so a
//   message whose event came during a fetch is not left for a later tick.
// - Encrypted messages are decrypted one after another as they load, through the device's
//   session; one that cannot be read yet is tried again when the session reports new keys for
//   the room (a commit or welcome came in), never before. A text signed by a device of another
//   user than the message's sender is never shown (senderMismatch).
// - Failures of background work (older pages, catch-up, marks) are dropped; the next trigger
//   tries again. A send failure marks the pending message failed and is kept as lastSendError.
// Threading: event loop only. Made with create(); running tasks keep the state alive, and every
// step after a wait checks that the state has not been disposed.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/service/e2e_envelope.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/promise.h"
#include "app/platform/async/serial_queue.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class Clock;
class RandomSource;
}  // namespace tarn::platform

namespace tarn::chat {

class ChatRoomsService;

inline constexpr int kRoomPageSize = 50;
inline constexpr int kMaxCatchUpPages = 20;
inline constexpr qsizetype kMaxSendBytes = 65536;

// A client id per draft: the same room and draft key give the same id until reset().
class ClientIdSource {
 public:
  explicit ClientIdSource(platform::RandomSource& random) : random_(random) {}
  QString idFor(const QString& roomId, const QString& draftKey);
  void reset();

 private:
  platform::RandomSource& random_;
  std::optional<QString> cachedKey_;
  std::optional<QString> cachedId_;
};

// The draft key of a composer text.
QString composerDraftKey(const std::optional<QString>& replyId, const QList<QString>& mentionIds, const QString& text);
// Trimmed text not empty and at most 65,536 bytes in UTF-8.
bool isSendableText(const QString& text);

struct PendingChatMessage {
  QString clientId;
  QString body;  // as typed
  qint64 seqBase = 0;
  QDateTime createdAt;
  std::optional<QString> parentId;
  QList<QString> mentionIds;
  std::optional<QString> mentionScope;  // "all" or "here"
  std::optional<bool> encrypted;        // none: the room's state was not known when it was written
  std::optional<E2eReplyRef> replyRef;
  bool failed = false;

  ChatMessage toMessage(const QString& roomId, const QString& myUserId, int position) const;
  bool operator==(const PendingChatMessage&) const = default;
};

// The room calls the state makes; of() takes them from the account's room service.
struct RoomCalls {
  std::function<QCoro::Task<ChatMessagePage>(QString roomId, int limit, std::optional<qint64> afterSeq,
                                             std::optional<qint64> beforeSeq)>
      fetchMessages;
  std::function<QCoro::Task<ChatRoomDetail>(QString roomId)> loadRoom;
  std::function<QCoro::Task<void>(QString roomId, qint64 seq)> markRead;
  std::function<QCoro::Task<void>(QString roomId, qint64 seq)> markDelivered;
  std::function<QCoro::Task<ChatMessage>(QString roomId, QString body, QString clientId,
                                         std::optional<QString> parentId, QList<QString> mentionIds,
                                         std::optional<QString> mentionScope)>
      sendText;
  std::function<QCoro::Task<ChatMessage>(QString roomId, QString ciphertext, QString clientId)> sendEncrypted;
  std::function<QCoro::Task<ChatMessage>(QString roomId, QString messageId, QString text)> editMessage;
  std::function<QCoro::Task<void>(QString roomId, QString messageId)> deleteMessage;

  static RoomCalls of(std::shared_ptr<ChatRoomsService> service);
};

// Encrypts a wrapped text for a room with the device's session: the base64 ciphertext, or none
// when this device cannot (no group for the room, no device, a failure, no session).
using RoomEncryptor = std::function<QCoro::Task<std::optional<QString>>(QString roomId, QString plaintext)>;
// The account's end-to-end session's encryptor.
extern const platform::Provider<RoomEncryptor> roomEncryptorProvider;
// Keeps the wrapped text of an own encrypted message under the id the server gave it.
using PlaintextKeeper = std::function<QCoro::Task<void>(QString roomId, QString messageId, QString plaintext)>;
extern const platform::Provider<PlaintextKeeper> plaintextKeeperProvider;

// One encrypted message as the device's session reads it: the wrapped text, or none when this
// device cannot read it (yet) or has no session, or a device of another user than its named
// sender signed it.
struct RoomReading {
  std::optional<QString> wrapped;
  bool senderMismatch = false;
};
using RoomDecryptor = std::function<QCoro::Task<RoomReading>(QString roomId, QString ciphertext, QString messageId,
                                                             std::optional<QString> senderUserId)>;
extern const platform::Provider<RoomDecryptor> roomDecryptorProvider;
// Tells the listener a room's id whenever the device's session may read more of it (a commit or a
// welcome came in); ends with the subscription.
// The text of one of a room's encrypted messages as this device holds it (sent or read here),
// unwrapped, or none; never decrypts.
using KeptPlaintext = std::function<QCoro::Task<std::optional<QString>>(QString roomId, QString messageId)>;
extern const platform::Provider<KeptPlaintext> keptPlaintextProvider;
using RoomKeysWatch = std::function<platform::Subscription(std::function<void(const QString& roomId)> listener)>;
extern const platform::Provider<RoomKeysWatch> roomKeysWatchProvider;

struct ChatRoomDeps {
  RoomCalls calls;
  std::function<std::optional<ChatRoom>(const QString& roomId)> roomInList;  // empty: none
  std::function<void(const ChatRoom&)> upsertRoom;                           // may be empty
  std::function<void()> refreshHead;                                         // may be empty
  std::shared_ptr<ChatEventFeed> feed;                                       // may be null
  QString myUserId;
  const platform::Clock* clock = nullptr;
  platform::RandomSource* random = nullptr;  // null: the secure source
  RoomEncryptor encrypt;
  PlaintextKeeper remember;       // may be empty
  RoomDecryptor decrypt;          // may be empty: encrypted rows stay unread
  RoomKeysWatch watchKeys;        // may be empty
  std::function<void()> changed;  // after every change of what the room shows
  // A pending message's server copy took its place (client id, server id); may be empty.
  std::function<void(const QString&, const QString&)> settled;
};

// The dependencies from the state container: the room service, the room list, the chat event
// feed and the encryptor. The container must outlive the room states made from them.
ChatRoomDeps chatRoomDepsFrom(platform::ProviderContainer& container, QString myUserId, const platform::Clock& clock);

class ChatRoomState : public std::enable_shared_from_this<ChatRoomState> {
 public:
  static std::shared_ptr<ChatRoomState> create(QString roomId, ChatRoomDeps deps);
  ~ChatRoomState();
  ChatRoomState(const ChatRoomState&) = delete;
  ChatRoomState& operator=(const ChatRoomState&) = delete;

  // The room screen starts: listens to the feed, loads the first page and the detail.
  void open();
  // The room screen closes: no more changes, feed closed; requests in flight are not cancelled.
  void dispose();
  bool disposed() const { return disposed_; }

  QCoro::Task<void> loadInitial();
  QCoro::Task<void> loadOlder();
  QCoro::Task<void> fetchNewer();
  QCoro::Task<void> resync();
  QCoro::Task<void> markRead();
  QCoro::Task<void> markDeliveredUpTo(qint64 seq);
  // The room's detail, again; a failure keeps the previous one.
  QCoro::Task<void> loadDetail();
  void onChatEvent(const ChatStreamItem& item);
  // One tick of the chat poll: catch up on every tick while the stream is down, else every 6th.
  void tick();
  void setBackgrounded(bool backgrounded);

  // The composer's send: false when nothing was sent (text not sendable).
  // mentionScope is sent only where the user may call on everyone.
  bool sendComposer(const QString& text, const std::optional<ChatMessage>& replyTarget = std::nullopt,
                    const QList<QString>& mentionIds = {}, const std::optional<QString>& mentionScope = std::nullopt);
  void retryPending(const QString& clientId);
  void deletePending(const QString& clientId);
  // Resolves once every delivery started so far has finished.
  QCoro::Task<void> deliveriesDone();
  // An edit that changes nothing sends nothing. Failures are kept as lastSendError.
  QCoro::Task<void> editMessage(ChatMessage target, QString text);
  QCoro::Task<void> deleteMessage(QString messageId);
  // An action's reply: the message merged by id like a fetched page (an older copy loses).
  void upsertMessage(const ChatMessage& message);
  // Every loaded entry with this id leaves the list.
  void removeMessage(const QString& messageId);

  const QString& roomId() const { return roomId_; }
  const QList<ChatMessage>& messages() const { return messages_; }
  // Bumped each time the loaded copy of the message may have changed; 0 for none loaded.
  quint64 revisionOf(const QString& messageId) const { return revisions_.value(messageId, 0); }
  // Bumped whenever the loaded messages, their decrypted texts or their sender warnings change.
  quint64 contentRevision() const { return contentRevision_; }
  // How many messages a page of history put in front of the loaded ones when it alone moved the
  // content from `revision - 1` to `revision`; 0 when that change was another.
  qsizetype olderPageAt(quint64 revision) const { return olderPage_.revision == revision ? olderPage_.count : 0; }
  const QList<PendingChatMessage>& pending() const { return pending_; }
  // What the list shows: the loaded messages, then each unpaired pending message.
  QList<ChatMessage> visibleMessages() const;
  // Pending client id to the id of the loaded server copy it is paired with.
  QHash<QString, QString> matchPendingEchoes() const;
  // The room's end-to-end state as far as it is known: the one answer every send road reads.
  std::optional<bool> e2eEnabled() const;
  const std::optional<ChatRoomDetail>& detail() const { return detail_; }
  std::optional<QString> plaintextOf(const QString& messageId) const;
  // An encrypted message this device tried and cannot read with the keys it has now.
  bool unreadable(const QString& messageId) const { return undecryptable_.contains(messageId); }
  // An encrypted message that reads, but not as from its named sender: shown as a warning only.
  bool senderMismatch(const QString& messageId) const { return mismatched_.contains(messageId); }

  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  bool hasOlder() const { return hasOlder_; }
  bool fetchingNewer() const { return fetchingNewer_; }
  bool busy() const { return busy_; }
  const std::optional<core::ApiFailure>& loadError() const { return loadError_; }
  std::optional<qint64> lastReadSeqAtOpen() const { return lastReadSeqAtOpen_; }
  std::optional<qint64> seqAtOpen() const { return seqAtOpen_; }
  qint64 readMarkSent() const { return readMarkSent_; }
  qint64 deliveredMarkSent() const { return deliveredMarkSent_; }
  const std::optional<ChatError>& lastSendError() const { return lastSendError_; }

 private:
  ChatRoomState(QString roomId, ChatRoomDeps deps);
  QCoro::Task<void> fetchNewerOnce();
  void decryptSoon();
  QCoro::Task<void> decryptRows();
  QCoro::Task<void> deliverPending(QString clientId);
  QCoro::Task<std::optional<bool>> knownE2e();
  void startDelivery(const QString& clientId);
  void settlePending(const QString& clientId, const ChatMessage& copy);
  void markPendingFailed(const QString& clientId);
  PendingChatMessage* pendingById(const QString& clientId);
  void merge(const QList<ChatMessage>& fetched);
  bool prependOlder(const QList<ChatMessage>& fetched, const QSet<QString>& sent);
  void changed();

  QString roomId_;
  ChatRoomDeps deps_;
  std::unique_ptr<ClientIdSource> clientIds_;
  platform::Subscription feedSubscription_;
  platform::SerialQueue deliveries_;

  QList<ChatMessage> messages_;
  QHash<QString, quint64> revisions_;
  quint64 lastRevision_ = 0;
  quint64 contentRevision_ = 0;
  struct {
    quint64 revision = 0;
    qsizetype count = 0;
  } olderPage_;
  QList<PendingChatMessage> pending_;
  QSet<QString> claimed_;
  QHash<QString, QString> plaintexts_;  // encrypted messages' texts by server id
  QSet<QString> undecryptable_;         // not readable with the keys the device has now
  QSet<QString> mismatched_;            // signed by a device of another user than the sender
  platform::Subscription keysSubscription_;
  bool decrypting_ = false;
  bool decryptAgain_ = false;
  int keysSeen_ = 0;
  std::optional<ChatRoomDetail> detail_;
  std::optional<qint64> lastReadSeqAtOpen_;
  std::optional<qint64> seqAtOpen_;
  std::optional<core::ApiFailure> loadError_;
  std::optional<ChatError> lastSendError_;
  bool loading_ = true;
  bool loaded_ = false;
  bool hasOlder_ = false;
  bool fetchingNewer_ = false;
  bool fetchAgain_ = false;
  std::optional<platform::Promise<void>> newerDone_;  // set while a catch-up runs
  bool backgrounded_ = false;
  bool disposed_ = false;
  bool busy_ = false;
  bool streamConnected_ = false;
  bool streamSeen_ = false;
  int ticks_ = 0;
  int deliveriesRunning_ = 0;
  qint64 readMarkSent_ = -1;
  qint64 deliveredMarkSent_ = 0;
};

}  // namespace tarn::chat
