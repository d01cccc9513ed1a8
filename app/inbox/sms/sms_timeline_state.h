#pragma once
// The messages of an SMS thread (its screen's `timeline`): held newest first, the first page and
// the older ones, a poll's page merged in, and the actions on one message (retry of a failed
// one, where an MMS sends its media again; its error code; its text to the clipboard).
// Threading: event loop only.

#include "app/core/http/api_failure.h"
#include "app/inbox/sms/sms_records.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QAbstractItemModel;

namespace tarn::inbox {

class SmsConversationScreenState;

// One message as the list shows it.
struct SmsRow {
  QString id;
  bool mine = false;
  QString body;
  QString time;
  QString delivery;  // smsDeliveryOf(status) of an outbound message, else ""
  bool failed = false;
  bool retryable = false;  // outbound and failed
  qint64 mediaCount = 0;
  bool newDay = false;
  QString dayKey;
  QString dayText;
  QString run;  // "single", "first", "middle", "last"
  bool operator==(const SmsRow&) const = default;
};

// "pending", "sent", "delivered", "read", "failed", or "" for a status without a mark.
QString smsDeliveryOf(const QString& status);
// The rows of messages held newest first.
QList<SmsRow> smsRows(const QList<SmsMessage>& newestFirst, bool hasOlder, const QDate& today);
// A poll's merge: the page, then the old messages older than the page's oldest.
QList<SmsMessage> mergeSmsPoll(const QList<SmsMessage>& old, const QList<SmsMessage>& page);
// The other party of a thread from its newest message.
std::optional<QString> smsPeerNumber(const QList<SmsMessage>& newestFirst);

class SmsTimelineState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a part of SmsConversationScreenState")
  Q_PROPERTY(QAbstractItemModel* messages READ messagesModel CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool hasOlder READ hasOlder NOTIFY changed)
  Q_PROPERTY(int messageCount READ messageCount NOTIFY changed)

 public:
  explicit SmsTimelineState(SmsConversationScreenState& screen);
  ~SmsTimelineState() override;

  Q_INVOKABLE void loadOlder();
  Q_INVOKABLE void retry(const QString& messageId);
  // {code} of a failed message's details: its error_code, "" without one.
  Q_INVOKABLE QString errorCodeOf(const QString& messageId) const;
  // A long press on a message that did not fail: its text to the clipboard, then the toast.
  Q_INVOKABLE void copyBody(const QString& messageId);

  // The first page (`older` false: what was held goes) or the next older one.
  QCoro::Task<void> fetch(bool older);
  // A poll's newest page merged in; true when it brought an inbound message not held before.
  bool takePoll(const QList<SmsMessage>& page);
  // A message the user just sent, newest, in place of one with its id.
  void addSent(const SmsMessage& m);
  const QList<SmsMessage>& messageList() const { return messages_; }
  QAbstractItemModel* messagesModel() const;
  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  bool failed() const { return error_.has_value(); }
  bool hasOlder() const { return nextCursor_.has_value(); }
  int messageCount() const { return int(messages_.size()); }

 signals:
  void changed();

 private:
  QCoro::Task<void> runRetry(SmsMessage message);
  void setMessages(QList<SmsMessage> list);

  SmsConversationScreenState& screen_;
  QList<SmsMessage> messages_;
  std::optional<QString> nextCursor_;
  bool loading_ = true;
  bool loaded_ = false;
  std::optional<core::ApiFailure> error_;
  QSet<QString> retrying_;
  std::unique_ptr<platform::KeyedListModel<SmsRow, QString>> rows_;
};

}  // namespace tarn::inbox
