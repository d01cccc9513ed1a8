#pragma once
// ChatCollabService: the collaboration calls on messages that are not the room's own reads and
// writes (who reacted, saving). One per account, like the room service: collabServiceProvider
// makes it again when the account's API client changes. Holds no mutable state.

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/model/collab_records.h"
#include "app/chat/public/collab_replies.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class ChatApi;

inline constexpr int kReactorsPageSize = 50;

class ChatCollabService {
 public:
  explicit ChatCollabService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  // An HTTP failure gives an ApiFailure, marked forbidden for a 403 (no other flag).
  QCoro::Task<ReactorsPage> reactorsPage(QString roomId, QString messageId, QString emoji,
                                         std::optional<QString> cursor);
  // Saves or unsaves; the server's answer whether the message is saved now (kind and code only).
  QCoro::Task<bool> setStar(QString roomId, QString messageId, bool starred);

  // Polls, tasks and reminders (kind and code only). The poll's closing time goes as UTC.
  QCoro::Task<ChatMessage> createPoll(QString roomId, PollCreateRequest request);
  QCoro::Task<ChatPoll> votePoll(QString roomId, QString pollId, QList<qint64> options);
  QCoro::Task<ChatPoll> closePoll(QString roomId, QString pollId);
  // The contact number and the title are trimmed, and sent as null when blank.
  QCoro::Task<ChatTask> createTask(QString roomId, QString messageId, std::optional<QString> contactNumber,
                                   QString provider, std::optional<QString> title);
  QCoro::Task<Reminder> remindMessage(QString roomId, QString messageId, std::optional<QDateTime> at,
                                      std::optional<int> inMinutes);

  // The outside task systems the server can create tasks in; none when the call fails.
  QCoro::Task<QList<QString>> taskProviders();

  // Who may be mentioned in a room (the room screen asks with an empty query, 8 at most), and
  // the room's calls. Reads fail like reactorsPage; starting a call with kind and code only.
  QCoro::Task<MentionCandidates> mentionCandidates(QString roomId, QString query = {}, int limit = 8);
  QCoro::Task<ChatCall> getChatCall(QString callId);
  QCoro::Task<ChatCall> startRoomCall(QString roomId, bool video);

  // The server copies the messages into each target (kind and code only).
  QCoro::Task<QList<ForwardResult>> forwardMessages(QString roomId, QList<QString> messageIds, QList<QString> toRoomIds,
                                                    QList<QString> toUserIds);

  // The server sends the text at `sendAt` (as UTC).
  QCoro::Task<ScheduledMessage> scheduleMessage(QString roomId, QString body, QList<QString> mentionIds,
                                                std::optional<QString> parentId, QDateTime sendAt);

  // The personal lists, every page gathered (at most 20 pages of 50); a page that fails fails
  // the list with an ApiFailure marked forbidden for a 403.
  QCoro::Task<QList<MessageRefItem>> listStarred();
  QCoro::Task<QList<MessageRefItem>> listMentions();
  QCoro::Task<QList<ThreadListItem>> listThreads();
  QCoro::Task<QList<Reminder>> listReminders();
  QCoro::Task<QList<ScheduledMessage>> listScheduled();
  // A body left unchanged goes as null (kind and code only).
  QCoro::Task<ScheduledMessage> updateScheduled(QString id, std::optional<QString> body, QDateTime sendAt,
                                                qint64 version);
  QCoro::Task<void> deleteScheduled(QString id, qint64 version);
  QCoro::Task<void> deleteReminder(QString id);

  // Threads. fetchThread fails like reactorsPage; the others with kind and code only.
  QCoro::Task<QList<ChatMessage>> fetchThread(QString roomId, QString rootId);
  QCoro::Task<ChatThreadState> markThreadRead(QString roomId, QString rootId);
  QCoro::Task<ChatThreadState> setThreadFollow(QString roomId, QString rootId, bool follow);
  // A message with its options; also-in-chat goes only with a parent, urgent only when asked.
  struct SendOptions {
    bool alsoInChat = false;
    QList<QString> mentionIds;
    bool urgent = false;
  };
  QCoro::Task<ChatMessage> sendFull(QString roomId, QString body, QString clientId, std::optional<QString> mentionScope,
                                    std::optional<QString> parentId, SendOptions options);

 private:
  ChatApi& api();
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<ChatCollabService>> collabServiceProvider;
// The account's task systems; any failure gives none.
extern const platform::FutureProvider<QList<QString>> taskProvidersProvider;

}  // namespace tarn::chat
