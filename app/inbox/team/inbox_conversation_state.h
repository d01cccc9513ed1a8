#pragma once
// The state of the team-inbox conversation screen (qml/InboxConversationScreen.qml, route
// "/inbox/:id", and the messages hub's detail pane): the conversation (the list's copy first,
// else its own), its first load with the read mark and the side loads (saved replies, media
// capabilities, the agent's and department's names), the message poll (every 5 s; every 30 s
// while the inbox stream is connected; at once on every inbox event), the visitor-typing poll of
// live chats, and the busy flag and problem its parts share. The parts, each one concern:
// `header` (title, channel, department, status, visitor typing), `timeline` (the messages and
// their actions), `composer`, `attachments` (files sent),
// `files` (files received: opened, shown, played, handed on) and `actions` (take, route,
// archive, the delivery call, a Jira issue). Every result that arrives after end() is dropped.
// Threading: event loop only.

#include "app/inbox/conversation_shown.h"
#include "app/inbox/conversation_ticks.h"
#include "app/inbox/team/inbox_actions_state.h"
#include "app/inbox/team/inbox_attachments_state.h"
#include "app/inbox/team/inbox_composer_state.h"
#include "app/inbox/team/inbox_conversation_header.h"
#include "app/inbox/team/inbox_files_state.h"
#include "app/inbox/team/inbox_notifier.h"
#include "app/inbox/team/inbox_records.h"
#include "app/inbox/team/inbox_timeline_state.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::inbox {

class InboxRepository;

class InboxConversationScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString conversationId READ conversationId NOTIFY changed)
  Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString problemKey READ problemKey NOTIFY changed)
  Q_PROPERTY(tarn::inbox::InboxConversationHeader* header READ header CONSTANT)
  Q_PROPERTY(tarn::inbox::InboxTimelineState* timeline READ timeline CONSTANT)
  Q_PROPERTY(tarn::inbox::InboxComposerState* composer READ composer CONSTANT)
  Q_PROPERTY(tarn::inbox::InboxAttachmentsState* attachments READ attachments CONSTANT)
  Q_PROPERTY(tarn::inbox::InboxFilesState* files READ files CONSTANT)
  Q_PROPERTY(tarn::inbox::InboxActionsState* actions READ actions CONSTANT)

 public:
  explicit InboxConversationScreenState(QObject* parent = nullptr);
  ~InboxConversationScreenState() override;

  // Starts the screen for a conversation id (an empty id fails the first load).
  Q_INVOKABLE void start(const QString& conversationId);
  Q_INVOKABLE void end();
  Q_INVOKABLE void load();

  QString conversationId() const { return id_; }
  bool hasConversation() const { return current().has_value(); }
  bool loaded() const { return loaded_; }
  bool loadFailed() const { return loadFailure_.has_value() && timeline_->messageList().isEmpty(); }
  bool busy() const { return busy_; }
  QString problemKey() const { return problem_ ? problemTextKey(*problem_) : QString(); }
  std::optional<InboxConversation> current() const;
  InboxConversationHeader* header() const { return header_.get(); }
  InboxTimelineState* timeline() const { return timeline_.get(); }
  InboxComposerState* composer() const { return composer_.get(); }
  InboxAttachmentsState* attachments() const { return attachments_.get(); }
  InboxFilesState* files() const { return files_.get(); }
  InboxActionsState* actions() const { return actions_.get(); }

  // What the parts share: the repository, the shown life, the time (a test sets its fakes
  // there before start()), the busy flag and problem (the problem set without a signal: the part
  // emits `changed` when it is done), the screen's own copy of the conversation (fetched, or as
  // an action left it; else the list's) and the list's copy.
  std::shared_ptr<InboxRepository> repository() const { return repo_; }
  const ConversationShown& shown() const { return shown_; }
  ConversationTicks& ticks() { return ticks_; }
  const ConversationTicks& ticks() const { return ticks_; }
  void setProblem(std::optional<InboxProblem> problem) { problem_ = problem; }
  // Busy, the last problem gone, and said.
  void beginWork();
  // Not busy, with the action's problem when it failed, and said.
  void endWork(std::optional<InboxProblem> problem);
  std::optional<InboxConversation> ownCopy() const { return own_ ? own_ : current(); }
  void conversationChanged(const InboxConversation& c);
  void refreshList();

 signals:
  void changed();
  void toast(const QString& key);
  void toastWith(const QString& key, const QVariantMap& args);

 private:
  QCoro::Task<void> runLoad();
  QCoro::Task<void> runPoll();
  void startSideLoads();
  void poll();

  ConversationShown shown_;
  QString id_;
  std::shared_ptr<InboxRepository> repo_;
  InboxState list_;
  std::optional<InboxConversation> own_;
  bool loaded_ = false;
  std::optional<core::ApiFailure> loadFailure_;
  bool busy_ = false;
  std::optional<InboxProblem> problem_;
  ConversationTicks ticks_;
  int seenEvents_ = -1;
  platform::Timer typingTimer_;
  std::unique_ptr<InboxConversationHeader> header_;
  std::unique_ptr<InboxTimelineState> timeline_;
  std::unique_ptr<InboxComposerState> composer_;
  std::unique_ptr<InboxAttachmentsState> attachments_;
  std::unique_ptr<InboxFilesState> files_;
  std::unique_ptr<InboxActionsState> actions_;
};

}  // namespace tarn::inbox
