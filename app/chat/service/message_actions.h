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
#include "app/chat/service/collab_replies.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::chat {

class ChatRoomState;
class ChatRoomsService;
class ChatCollabService;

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
  std::optional<QString> toastKey;  // a success toast
  bool holdDialog = false;          // deleting is not allowed while a hold is in force
  bool cancelled = false;           // the question was not confirmed; nothing was sent
  bool operator==(const ActionNotice&) const = default;
};

class MessageActions {
 public:
  MessageActions(std::shared_ptr<ChatRoomState> room, std::shared_ptr<ChatRoomsService> rooms,
                 std::shared_ptr<ChatCollabService> collab);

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

 private:
  bool shown() const;

  std::shared_ptr<ChatRoomState> room_;
  std::shared_ptr<ChatRoomsService> rooms_;
  std::shared_ptr<ChatCollabService> collab_;
};

}  // namespace tarn::chat
