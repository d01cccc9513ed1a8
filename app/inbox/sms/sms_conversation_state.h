#pragma once
// The state of the SMS thread screen (qml/SmsConversationScreen.qml, route "/sms/:id", and the
// messages hub's detail pane): the peer (from the thread list, else fetched), the messages
// newest first with older pages, the poll of the newest page (every 5 s; every 60 s while the
// "sms" stream is connected; at once on every SMS event and refresh signal), mark-read when
// opened with unread messages and on every new inbound message, retry of failed messages (an
// MMS sends its media again), and the composer: segment line, one attachment up to 5 MiB
// uploaded once per message, voice notes, and sends whose Idempotency-Key stays while the same
// text is pressed again. Every result that arrives after end() is dropped.
// Threading: event loop only.

#include "app/core/http/api_failure.h"
#include "app/inbox/conversation_shown.h"
#include "app/inbox/conversation_ticks.h"
#include "app/inbox/sms/sms_records.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QAbstractItemModel;
class QTimer;

namespace tarn::chat {
class VoiceRecorder;
}

namespace tarn::inbox {

inline constexpr qint64 kSmsAttachmentMax = 5242880;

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

class SmsConversationScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString conversationId READ conversationId NOTIFY changed)
  Q_PROPERTY(QString peer READ peer NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool hasOlder READ hasOlder NOTIFY changed)
  Q_PROPERTY(int messageCount READ messageCount NOTIFY changed)
  Q_PROPERTY(bool canCompose READ canCompose NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(QString sendErrorKey READ sendErrorKey NOTIFY changed)
  Q_PROPERTY(QString attachmentName READ attachmentName NOTIFY changed)
  Q_PROPERTY(int linkDays READ linkDays NOTIFY changed)
  Q_PROPERTY(bool fileTooLarge READ fileTooLarge NOTIFY changed)
  Q_PROPERTY(bool recordingVoice READ recordingVoice NOTIFY voiceChanged)
  Q_PROPERTY(QString voiceElapsed READ voiceElapsed NOTIFY voiceChanged)
  Q_PROPERTY(QString voiceErrorKey READ voiceErrorKey NOTIFY voiceChanged)
  Q_PROPERTY(bool blocking READ blocking NOTIFY changed)
  Q_PROPERTY(QAbstractItemModel* messages READ messagesModel CONSTANT)

 public:
  explicit SmsConversationScreenState(QObject* parent = nullptr);
  ~SmsConversationScreenState() override;

  Q_INVOKABLE void start(const QString& conversationId);
  Q_INVOKABLE void end();
  Q_INVOKABLE void load();
  Q_INVOKABLE void loadOlder();
  Q_INVOKABLE void retry(const QString& messageId);
  // {code} of a failed message's details: its error_code, "" without one.
  Q_INVOKABLE QString errorCodeOf(const QString& messageId) const;
  // {canSend, parts: [{key, count, max}]} for the composer's text.
  Q_INVOKABLE QVariantMap composerInfo(const QString& text) const;
  Q_INVOKABLE void send(const QString& text);
  Q_INVOKABLE void attachUrl(const QUrl& file);
  Q_INVOKABLE void removeAttachment();
  // A finished voice clip (its file), sent as MMS audio.
  Q_INVOKABLE void sendVoiceNote(const QUrl& clip);
  Q_INVOKABLE void call();
  // A voice note from the microphone: recorded, then sent as MMS audio (or dropped).
  Q_INVOKABLE void startVoice();
  Q_INVOKABLE void finishVoice();
  Q_INVOKABLE void cancelVoice();
  // One tap: a block rule for the peer's number (calls and texts), then the toast.
  Q_INVOKABLE void block();
  // A long press on a message that did not fail: its text to the clipboard, then the toast.
  Q_INVOKABLE void copyBody(const QString& messageId);

  // The attach steps after the picker.
  void attach(const QString& name, const QByteArray& bytes);
  void sendVoiceBytes(const QByteArray& bytes);
  void setTimers(platform::TimerService* timers) { ticks_.setTimers(timers); }
  void setClock(platform::Clock* clock) { ticks_.setClock(clock); }
  const QList<SmsMessage>& messageList() const { return messages_; }
  bool polling() const { return ticks_.polling(); }

  QString conversationId() const { return id_; }
  QString peer() const { return peer_.value_or(QString()); }
  bool loaded() const { return loaded_; }
  bool loading() const { return loading_; }
  bool loadFailed() const { return error_.has_value() && messages_.isEmpty(); }
  bool hasOlder() const { return nextCursor_.has_value(); }
  int messageCount() const { return int(messages_.size()); }
  bool canCompose() const { return peer_.has_value() && smsOwnLine(messages_).has_value(); }
  bool sending() const { return sending_; }
  QString sendErrorKey() const { return sendError_ ? smsErrorText(*sendError_) : QString(); }
  QString attachmentName() const { return attachment_ ? attachment_->name : QString(); }
  int linkDays() const { return linkDays_.value_or(-1); }
  bool fileTooLarge() const { return fileTooLarge_; }
  QAbstractItemModel* messagesModel() const;
  bool recordingVoice() const;
  QString voiceElapsed() const;
  QString voiceErrorKey() const { return voiceError_; }
  bool blocking() const { return blocking_; }
  // The microphone's GStreamer source (tests give another).
  void setVoiceSource(const QString& source) { voiceSource_ = source; }

 signals:
  void changed();
  void composerCleared();
  void voiceChanged();
  // A short notice for the user (a text key).
  void toast(const QString& key);

 private:
  struct Attachment {
    QString name;
    QByteArray bytes;
    std::optional<QString> uploadedUrl;  // kept until the send succeeds or the file goes
  };
  QCoro::Task<void> runLoad(bool append);
  QCoro::Task<void> runPoll();
  QCoro::Task<void> runMarkRead();
  QCoro::Task<void> runSend(QString body);
  QCoro::Task<void> runVoice(QByteArray bytes);
  QCoro::Task<void> runRetry(SmsMessage message);
  QCoro::Task<void> runSendMode(QString from, quint64 pick);
  QCoro::Task<void> runBlock(QString number);
  void poll();
  void addSent(const SmsMessage& m);
  void setMessages(QList<SmsMessage> list);
  void refreshList();

  ConversationShown shown_;
  QString id_;
  std::shared_ptr<SmsRepository> repo_;
  std::optional<QString> peer_;
  QList<SmsMessage> messages_;
  std::optional<QString> nextCursor_;
  bool loading_ = true;
  bool loaded_ = false;
  std::optional<core::ApiFailure> error_;
  ConversationTicks ticks_;
  int seenEvents_ = -1;
  QSet<QString> retrying_;
  bool sending_ = false;
  std::optional<SmsSendProblem> sendError_;
  std::optional<Attachment> attachment_;
  std::optional<int> linkDays_;
  bool fileTooLarge_ = false;
  quint64 picks_ = 0;
  SmsSendKeySource keys_;
  std::unique_ptr<platform::KeyedListModel<SmsRow, QString>> rows_;
  std::unique_ptr<chat::VoiceRecorder> recorder_;
  QTimer* voiceTick_ = nullptr;
  QString voiceSource_ = QStringLiteral("pulsesrc");
  QString voiceError_;
  bool blocking_ = false;
};

}  // namespace tarn::inbox
