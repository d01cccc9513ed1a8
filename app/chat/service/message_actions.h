#pragma once
// The actions a user takes on one message of an open room: react, save, pin, hide, delete for
// everyone and see who has read it. Each runs its call through the account's chat services and
// changes the room's loaded messages only with the server's reply (a failure leaves the list
// as it was); a reply that arrives after the room closed changes nothing. What the screen shows
// afterwards (a toast key, the screen's action error, a dialog) comes back as an ActionNotice.
// The rules of which entries a message offers are plain functions here, for the action sheet.
// Threading: event loop only.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/public/collab_replies.h"
#include "app/types/enums/chat_people_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::chat {

class ChatRoomState;
class ChatRoomsService;
class ChatCollabService;
class ClientIdSource;

inline constexpr int kDefaultDeleteWindowHours = 48;

// The six reactions offered first, in their order; the heart keeps its variation selector.
const QList<QString>& quickReactions();

bool isRoomAdmin(const ChatRoom& room);
bool canPinIn(const ChatRoom& room);
// `moderator`: a room admin, or an announcement room and the user may write settings.
bool canDeleteForEveryone(const ChatMessage& message, const QString& myUserId, bool moderator, const QDateTime& now,
                          int windowHours);
bool holdInForce(const ChatRoom& room, std::optional<bool> retentionOnHold);

// One row of the "seen by" sheet: the receipts of everyone but me, read first, then delivered.
struct ReceiptRow {
  QString userId;
  QString displayName;
  QString lineKey;
  std::optional<ChatTime> at;  // the {time} of the line, when it has one
  bool operator==(const ReceiptRow&) const = default;
};
QList<ReceiptRow> receiptRows(const QList<ReadReceipt>& receipts, const QString& myUserId);

// The options a tap on poll option `index` votes for: single choice toggles it alone, multiple
// choice adds or removes it (ascending).
QList<qint64> pollVoteAfterTap(const ChatPoll& poll, qint64 index);

// When a reminder chosen at `now` is due: "in minutes" for the short choices, else a time
// (tomorrow 09:00 local; the custom pick only when later than now). Neither: nothing to send.
struct ReminderTime {
  std::optional<QDateTime> at;
  std::optional<int> inMinutes;
  bool operator==(const ReminderTime&) const = default;
};
std::optional<ReminderTime> reminderTime(types::RemindChoice choice, const QDateTime& now,
                                         const std::optional<QDateTime>& picked);

// The title a new task starts with: the message's text, at most 120 characters. An encrypted
// message gives none: its text never goes to an outside tool unless the user types it there.
QString taskDefaultTitle(const ChatMessage& message);

// A question the screen asks before the action goes on; true only when confirmed.
struct ConfirmRequest {
  QString titleKey;
  QString bodyKey;
  QString confirmKey;
};
using ConfirmAsk = std::function<QCoro::Task<bool>(ConfirmRequest)>;

struct ActionNotice {
  // How the screen reports a failure: on the screen itself (its action error, kind only), or as
  // a toast of the error's text key, or of the action-error key.
  enum class Report { none, actionError, errorToast, actionErrorToast };
  Report report = Report::none;
  std::optional<ChatError> error;
  std::optional<QString> toastKey;   // a success toast
  bool holdDialog = false;           // deleting is not allowed while a hold is in force
  bool cancelled = false;            // the question was not confirmed; nothing was sent
  std::optional<ChatTime> remindAt;  // a reminder's due time, for its toast
  bool operator==(const ActionNotice&) const = default;
};

class MessageActions {
 public:
  MessageActions(std::shared_ptr<ChatRoomState> room, std::shared_ptr<ChatRoomsService> rooms,
                 std::shared_ptr<ChatCollabService> collab);
  // The services of the container (the account's).
  static MessageActions forRoom(platform::ProviderContainer& container, std::shared_ptr<ChatRoomState> room);
  ~MessageActions();
  MessageActions(MessageActions&&) noexcept;

  // Removes the emoji when it is one of mine, else adds it.
  QCoro::Task<ActionNotice> toggleReaction(ChatMessage message, QString emoji);
  QCoro::Task<ActionNotice> setStarred(ChatMessage message, bool starred);
  // Falls back to the room's single pinned message on a server without per-message pins.
  QCoro::Task<ActionNotice> setPinned(QString messageId, bool pinned);
  QCoro::Task<ActionNotice> hideMessage(ChatMessage message, ConfirmAsk confirm);
  QCoro::Task<ActionNotice> deleteForEveryone(ChatMessage message, bool holdInForce, ConfirmAsk confirm);
  // The rows of the sheet, or none with the notice's generic action error.
  struct Receipts {
    std::optional<QList<ReceiptRow>> rows;
    ActionNotice notice;
  };
  QCoro::Task<Receipts> showReceipts(ChatMessage message, QString myUserId);

  // Polls: the poll message or the returned poll goes into the list. A failed creation keeps
  // its client id, so that trying the same question again cannot make a second poll.
  struct PollForm {
    QString question;
    QList<QString> options;
    bool multiple = false;
    bool anonymous = false;
    std::optional<QDateTime> closesAt;
  };
  QCoro::Task<ActionNotice> createPoll(PollForm form);
  QCoro::Task<ActionNotice> votePoll(ChatMessage message, qint64 optionIndex);
  QCoro::Task<ActionNotice> closePoll(ChatMessage message);
  // The task form's answer; none: dismissed.
  struct TaskForm {
    std::optional<QString> contactNumber;
    QString provider;
    std::optional<QString> title;
  };
  using TaskFormAsk = std::function<QCoro::Task<std::optional<TaskForm>>(QList<QString> providers, QString title)>;
  QCoro::Task<ActionNotice> createTask(ChatMessage message, QList<QString> providers, TaskFormAsk ask);
  // Schedules the text for the server to send at `sendAt`. The server would send it as typed,
  // so an end-to-end encrypted room (or one whose state is not known) is refused unsent with
  // the toast "app.chat_collab.later_encrypted".
  QCoro::Task<ActionNotice> sendLater(QString text, QDateTime sendAt, std::optional<QString> parentId,
                                      QList<QString> mentionIds);
  // The reply's due time is the notice's `remindAt`.
  QCoro::Task<ActionNotice> remindMessage(ChatMessage message, ReminderTime when);

 private:
  bool shown() const;

  std::shared_ptr<ChatRoomState> room_;
  std::shared_ptr<ChatRoomsService> rooms_;
  std::shared_ptr<ChatCollabService> collab_;
  std::unique_ptr<ClientIdSource> pollIds_;
};

}  // namespace tarn::chat
