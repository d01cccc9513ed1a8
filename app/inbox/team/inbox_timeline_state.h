#pragma once
// The messages of a team-inbox conversation (its screen's `timeline`): held oldest first (ties
// by id) and shown newest first, the older pages, and the actions on one message (retry, mark
// delivered, its menu, its text to the clipboard). Threading: event loop only.

#include "app/inbox/team/inbox_records.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QAbstractItemModel;

namespace tarn::inbox {

class InboxConversationScreenState;

// One message as the list shows it.
struct InboxRow {
  QString id;
  bool mine = false;
  QString body;          // the head of a long body (long runs broken)
  bool bodyCut = false;  // the body goes on past it
  QString time;          // the clock time of created_at
  QString tick;          // deliveryOf(status) for outgoing messages, else ""
  bool failed = false;   // outgoing with status "failed"
  bool danger = false;   // outgoing and failed (accent)
  QString errorCode;
  bool unconfirmed = false;
  QString retryAt;  // the retry time's text, "" without one
  QString media;    // "image", "video", "audio", "document", ""
  QString attachmentKind;
  QString fileName;
  QString sizeText;
  bool newDay = false;
  QString dayKey;
  QString dayText;
  QString run;  // "single", "first", "middle", "last"
  bool operator==(const InboxRow&) const = default;
};

// The merge of loaded and new messages: by id (the new one wins), then by time and id.
QList<InboxMessage> mergeMessages(const QList<InboxMessage>& old, const QList<InboxMessage>& fresh);
// The rows, newest first, for messages held oldest first.
QList<InboxRow> inboxRows(const QList<InboxMessage>& messages, bool hasOlder, const QDate& today);
// The anchor of a poll: the 21st newest message when more than 20 are loaded.
std::optional<InboxMessage> pollAnchor(const QList<InboxMessage>& messages);

class InboxTimelineState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a part of InboxConversationScreenState")
  Q_PROPERTY(QAbstractItemModel* messages READ messagesModel CONSTANT)
  Q_PROPERTY(bool hasOlder READ hasOlder NOTIFY changed)
  Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY changed)
  Q_PROPERTY(QString messageActionId READ messageActionId NOTIFY changed)
  Q_PROPERTY(int messageCount READ messageCount NOTIFY changed)

 public:
  explicit InboxTimelineState(InboxConversationScreenState& screen);
  ~InboxTimelineState() override;

  Q_INVOKABLE void loadOlder();
  Q_INVOKABLE void retryMessage(const QString& messageId);
  Q_INVOKABLE void markDelivered(const QString& messageId);
  // The long-press menu of a message: [{id: "copy"|"open", key}].
  Q_INVOKABLE QVariantList messageMenu(const QString& messageId) const;
  Q_INVOKABLE QString bodyOf(const QString& messageId) const;
  // Puts a message's text on the clipboard (when it is not blank) and says so.
  Q_INVOKABLE void copyBody(const QString& messageId);

  // The newest page: older pages are offered while it was full.
  void setFirstPage(const QList<InboxMessage>& page);
  // New and changed messages in, by id (the new one wins).
  void merge(const QList<InboxMessage>& fresh);
  const QList<InboxMessage>& messageList() const { return messages_; }
  const InboxMessage* message(const QString& id) const;
  QAbstractItemModel* messagesModel() const;
  bool hasOlder() const { return hasOlder_; }
  bool loadingOlder() const { return loadingOlder_; }
  QString messageActionId() const { return messageActionId_.value_or(QString()); }
  int messageCount() const { return int(messages_.size()); }

 signals:
  void changed();

 private:
  QCoro::Task<void> runOlder();
  QCoro::Task<void> runMessageAction(QString messageId, bool retry);
  void rebuildRows();

  InboxConversationScreenState& screen_;
  QList<InboxMessage> messages_;
  bool hasOlder_ = false;
  bool loadingOlder_ = false;
  std::optional<QString> messageActionId_;
  std::unique_ptr<platform::KeyedListModel<InboxRow, QString>> rows_;
};

}  // namespace tarn::inbox
