#pragma once
// RoomMessageActions: what the room does to one message (room.actions in QML): the actions its
// sheet offers, retrying or removing a failed send, deleting, reactions and who reacted, poll
// votes and closing, reminders, the saved list and who has received and read it. Refusals are the
// screen's notice or toast.
// Threading: event loop only; work still running when the screen ends changes nothing.

#include "app/chat/model/chat_message.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class ChatRoomScreen;
class ReactorsSheet;

// One line of the read-receipt sheet: who, and the text of when they received or read it.
struct ReceiptLine {
  QString userId;
  QString name;
  QString lineKey;
  QVariantMap args;  // the text's arguments
  bool operator==(const ReceiptLine&) const = default;
};

class RoomMessageActions : public QObject {
  Q_OBJECT
  // The read-receipt sheet's rows (roles userId, receiptName, lineKey, lineArgs).
  Q_PROPERTY(QObject* receipts READ receiptsObject CONSTANT)

 public:
  explicit RoomMessageActions(ChatRoomScreen& screen);
  ~RoomMessageActions() override;

  QObject* receiptsObject() { return receipts_.get(); }
  const platform::KeyedListModel<ReceiptLine>& receipts() const { return *receipts_; }

  // The actions the message's sheet offers: "reply", "react", "thread", "copy", "forward",
  // "edit", "delete", "retry", "remove".
  Q_INVOKABLE QStringList offered(const QString& id) const;
  Q_INVOKABLE void retry(const QString& id);
  Q_INVOKABLE void removePending(const QString& id);
  Q_INVOKABLE void deleteMessage(const QString& id);
  Q_INVOKABLE void toggleReaction(const QString& id, const QString& emoji);
  // A tap on a poll option of the message (a vote while the poll is open), and the poll's close.
  Q_INVOKABLE void votePoll(const QString& id, int optionIndex);
  Q_INVOKABLE void closePoll(const QString& id);
  // Who reacted to the message: a sheet of this screen on the emoji ("" for the default
  // choice), replacing the one open before; null for an unknown message.
  Q_INVOKABLE QObject* openReactors(const QString& id, const QString& emoji);
  // A reminder of the message: "minutes20", "hour1", "tomorrow", or "custom" at `at`.
  Q_INVOKABLE void remind(const QString& id, const QString& choice, double at);
  // Saves a message to the user's saved list, or takes it off.
  Q_INVOKABLE void setStarred(const QString& id, bool starred);
  // Who has received and read an own message: fills `receipts`, then receiptsReady.
  Q_INVOKABLE void showReceipts(const QString& id);

 signals:
  void receiptsReady();

 private:
  QCoro::Task<void> runReaction(QString id, QString emoji, bool on);
  QCoro::Task<void> runPollAction(ChatMessage message, int optionIndex);
  QCoro::Task<void> runRemind(ChatMessage message, int choice, std::optional<QDateTime> picked);
  QCoro::Task<void> runStar(ChatMessage message, bool starred);
  QCoro::Task<void> runReceipts(ChatMessage message);
  bool moderates() const;

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  QPointer<ReactorsSheet> reactors_;
  std::unique_ptr<platform::KeyedListModel<ReceiptLine>> receipts_;
};

}  // namespace tarn::chat
