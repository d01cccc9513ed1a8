#pragma once
// The state of the SMS thread screen (qml/SmsConversationScreen.qml, route "/sms/:id", and the
// messages hub's detail pane): the peer (from the thread list, else fetched), the first load,
// the poll of the newest page (every 5 s; every 60 s while the "sms" stream is connected; at
// once on every SMS event and refresh signal), mark-read when opened with unread messages and
// on every new inbound message, and the sending flag and send problem its parts share. The
// parts, each one concern: `timeline` (the messages, older pages, retry, copy), `composer`
// (segment line, one attachment up to 5 MiB uploaded once per message, sends whose
// Idempotency-Key stays while the same text is pressed again), `voice` (voice notes sent as MMS
// audio) and `actions` (call and block the peer). Every result that arrives after end() is
// dropped. Threading: event loop only.

#include "app/inbox/conversation_shown.h"
#include "app/inbox/conversation_ticks.h"
#include "app/inbox/sms/sms_actions_state.h"
#include "app/inbox/sms/sms_composer_state.h"
#include "app/inbox/sms/sms_records.h"
#include "app/inbox/sms/sms_timeline_state.h"
#include "app/inbox/sms/sms_voice_state.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::inbox {

class SmsRepository;

class SmsConversationScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString conversationId READ conversationId NOTIFY changed)
  Q_PROPERTY(QString peer READ peer NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool canCompose READ canCompose NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(QString sendErrorKey READ sendErrorKey NOTIFY changed)
  Q_PROPERTY(tarn::inbox::SmsTimelineState* timeline READ timeline CONSTANT)
  Q_PROPERTY(tarn::inbox::SmsComposerState* composer READ composer CONSTANT)
  Q_PROPERTY(tarn::inbox::SmsVoiceState* voice READ voice CONSTANT)
  Q_PROPERTY(tarn::inbox::SmsActionsState* actions READ actions CONSTANT)

 public:
  explicit SmsConversationScreenState(QObject* parent = nullptr);
  ~SmsConversationScreenState() override;

  Q_INVOKABLE void start(const QString& conversationId);
  Q_INVOKABLE void end();
  Q_INVOKABLE void load();

  QString conversationId() const { return id_; }
  QString peer() const { return peer_.value_or(QString()); }
  bool loaded() const { return timeline_->loaded(); }
  bool loadFailed() const { return timeline_->failed() && timeline_->messageList().isEmpty(); }
  bool canCompose() const { return peer_.has_value() && ownLine().has_value(); }
  bool sending() const { return sending_; }
  QString sendErrorKey() const { return sendError_ ? smsErrorText(*sendError_) : QString(); }
  SmsTimelineState* timeline() const { return timeline_.get(); }
  SmsComposerState* composer() const { return composer_.get(); }
  SmsVoiceState* voice() const { return voice_.get(); }
  SmsActionsState* actions() const { return actions_.get(); }

  // What the parts share: the repository, the shown life, the time (a test sets its fakes
  // there before start()), the peer's number, the sending flag and send problem (set without a
  // signal: the part emits `changed` when it is done) and the thread list's refresh.
  std::shared_ptr<SmsRepository> repository() const { return repo_; }
  const ConversationShown& shown() const { return shown_; }
  ConversationTicks& ticks() { return ticks_; }
  const ConversationTicks& ticks() const { return ticks_; }
  const std::optional<QString>& peerNumber() const { return peer_; }
  // The user's line in this thread, from its messages.
  std::optional<QString> ownLine() const { return smsOwnLine(timeline_->messageList()); }
  void setSending(bool sending) { sending_ = sending; }
  void setSendError(std::optional<SmsSendProblem> problem) { sendError_ = problem; }
  // Sending, the last send problem gone, and said.
  void beginSend();
  // Not sending, with the send's problem, and said.
  void sendFailed(SmsSendProblem problem);
  void refreshList();

 signals:
  void changed();
  // A short notice for the user (a text key).
  void toast(const QString& key);

 private:
  QCoro::Task<void> runPoll();
  QCoro::Task<void> runMarkRead();
  void poll();

  ConversationShown shown_;
  QString id_;
  std::shared_ptr<SmsRepository> repo_;
  std::optional<QString> peer_;
  ConversationTicks ticks_;
  int seenEvents_ = -1;
  bool sending_ = false;
  std::optional<SmsSendProblem> sendError_;
  // Last, so the parts go before what they read.
  std::unique_ptr<SmsTimelineState> timeline_;
  std::unique_ptr<SmsComposerState> composer_;
  std::unique_ptr<SmsVoiceState> voice_;
  std::unique_ptr<SmsActionsState> actions_;
};

}  // namespace tarn::inbox
