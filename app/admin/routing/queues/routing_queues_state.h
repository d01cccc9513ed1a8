#pragma once
// The states of the queues tab and its two detail pages.
//   QueuesTabState       the allowed kinds (queues, ring groups), the chosen one, and both lists
//                        (loading only before a first list; a reload keeps the list shown)
//   RoutingDetailState   what both detail pages share: from the first open on the rights and
//                        the tab's list (a reload keeps the row), the phase, the takes-calls
//                        switch (taking it out of service asks confirmAdminAction first)
//   QueueDetailState     one queue: the switch, agent log-in and pause; busy id per action
//   RingGroupDetailState one ring group: its switch, its members
// A page that is gone (or hidden) when its write completes shows no toast and reloads nothing.
// Threading: event loop only.

#include "app/admin/people/console/admin_confirm.h"
#include "app/admin/routing/queues/routing_queues.h"
#include "app/core/state/permission_state.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::auth {
class StepUpPrompter;
}

namespace tarn::admin {

struct QueueListRowView {
  QString id;
  QString title;
  int inCount = 0;
  int total = 0;
  int waiting = 0;
  bool showWaiting = false;
  bool paused = false;
  bool operator==(const QueueListRowView&) const = default;
};

struct RingGroupListRowView {
  QString id;
  QString title;
  int members = 0;
  bool paused = false;
  bool operator==(const RingGroupListRowView&) const = default;
};

struct AgentRowView {
  QString extensionId;
  QString name;
  QString number;
  QString stateKey;  // "app.admin.agent_..."
  QString tone;
  bool loggedIn = false;
  bool paused = false;
  bool busy = false;
  bool operator==(const AgentRowView&) const = default;
};

struct MemberRowView {
  QString key;  // the index from 0
  QString name;
  QString number;
  bool operator==(const MemberRowView&) const = default;
};

class QueuesTabState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString kind READ kind NOTIFY changed)  // "queues", "groups" or "" (nothing allowed)
  Q_PROPERTY(QString chosenKind READ chosenKind WRITE setChosenKind NOTIFY changed)
  Q_PROPERTY(bool showKindSwitch READ showKindSwitch NOTIFY changed)
  Q_PROPERTY(QObject* queues READ queuesObject CONSTANT)
  Q_PROPERTY(QObject* groups READ groupsObject CONSTANT)
  Q_PROPERTY(QString queuesPhase READ queuesPhase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString groupsPhase READ groupsPhase NOTIFY changed)
  Q_PROPERTY(QString queuesError READ queuesError NOTIFY changed)
  Q_PROPERTY(QString groupsError READ groupsError NOTIFY changed)

 public:
  explicit QueuesTabState(QObject* parent = nullptr);
  ~QueuesTabState() override;

  Q_INVOKABLE void start();
  Q_INVOKABLE void reloadQueues();
  Q_INVOKABLE void reloadGroups();

  QString kind() const;
  QString chosenKind() const { return chosenKind_; }
  void setChosenKind(const QString& kind);
  bool showKindSwitch() const { return canReadQueues(permissions_) && canReadRingGroups(permissions_); }
  QObject* queuesObject() { return queues_.get(); }
  QObject* groupsObject() { return groups_.get(); }
  platform::KeyedListModel<QueueListRowView>& queueRows() { return *queues_; }
  platform::KeyedListModel<RingGroupListRowView>& groupRows() { return *groups_; }
  QString queuesPhase() const;
  QString groupsPhase() const;
  QString queuesError() const { return queuesError_; }
  QString groupsError() const { return groupsError_; }

 signals:
  void changed();
  void queuesReloaded();

 private:
  void watchLists();

  std::unique_ptr<platform::KeyedListModel<QueueListRowView>> queues_;
  std::unique_ptr<platform::KeyedListModel<RingGroupListRowView>> groups_;
  types::PermissionState permissions_;
  QString chosenKind_;
  bool queuesLoaded_ = false;
  bool groupsLoaded_ = false;
  QString queuesError_;
  QString groupsError_;
  bool queuesReloading_ = false;
  bool watchingQueues_ = false;
  bool watchingGroups_ = false;
  bool started_ = false;
};

// What both detail pages share: the confirmation dialog's state, the screen, the toast.
class RoutingPageState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool confirming READ confirming NOTIFY pageChanged)
  Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY pageChanged)
  Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY pageChanged)
  Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY pageChanged)
  Q_PROPERTY(QVariantMap confirmArgs READ confirmArgs NOTIFY pageChanged)

 public:
  explicit RoutingPageState(QObject* parent = nullptr);
  ~RoutingPageState() override;
  // Where the step-up dialog shows (AuthServices.stepUp); `page` is the page whose visibility counts.
  Q_INVOKABLE void setScreen(QObject* stepUp, QObject* page);
  Q_INVOKABLE void answerConfirm(bool confirmed);
  bool confirming() const { return confirming_; }
  QString confirmTitle() const { return texts_.title; }
  QString confirmMessage() const { return texts_.message; }
  QString confirmLabel() const { return texts_.confirmLabel; }
  QVariantMap confirmArgs() const { return confirmArgs_; }
  bool shown() const;

 signals:
  void pageChanged();
  void toast(const QString& key, const QVariantMap& args);
  void confirmAnswered(bool confirmed);

 protected:
  QCoro::Task<bool> confirm(AdminConfirmTexts texts, QVariantMap args);
  // Runs the write; then, while the page is shown: the success toast and `reload`, or the error.
  QCoro::Task<bool> runWrite(std::function<QCoro::Task<void>()> work, QString successKey, std::function<void()> reload);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 private:
  QCoro::Task<bool> ask(AdminConfirmTexts texts);
  bool confirming_ = false;
  AdminConfirmTexts texts_;
  QVariantMap confirmArgs_;
  QPointer<auth::StepUpPrompter> stepUp_;
  QPointer<QObject> page_;
};

class RoutingDetailState : public RoutingPageState {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "row", "error", "loading"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)  // "" without a row
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(bool canToggle READ canToggle NOTIFY changed)

 public:
  explicit RoutingDetailState(QObject* parent = nullptr);
  ~RoutingDetailState() override;

  Q_INVOKABLE void refresh();
  Q_INVOKABLE void setEnabled(bool enabled);
  QCoro::Task<void> setEnabledTask(bool enabled);

  QString phase() const;
  QString errorKey() const { return errorKey_; }
  virtual QString title() const = 0;
  virtual bool enabled() const = 0;
  virtual bool canToggle() const = 0;

 signals:
  void changed();

 protected:
  // Once: the rights, and `provider` into `list` (the last list read; a failed read keeps it).
  template <typename Row>
  void follow(const platform::FutureProvider<QList<Row>>& provider, std::optional<QList<Row>>& list) {
    if (started_) return;
    started_ = true;
    invalidate_ = [this, &provider] { container().invalidate(provider); };
    followRights();
    watch(provider, [this, &list](const platform::AsyncValue<QList<Row>>& v) {
      if (v.hasValue() && !v.isLoading() && !v.hasError()) {
        list = v.value();
        listRead_ = true;
        errorKey_.clear();
      }
      if (v.hasError() && !v.isLoading()) errorKey_ = errorKeyOf(v.error());
      show();
    });
  }
  void reloadList();
  virtual void show() = 0;
  virtual bool hasRow() const = 0;
  // The switch: the row's name for the question, the question's message, and the write of the
  // row as it is now (it runs after the question, with the version read before it).
  virtual QString rowName() const = 0;
  virtual QString pauseMessageKey() const = 0;
  virtual std::function<QCoro::Task<void>(QString successKey)> enabledWrite(bool enabled) = 0;

  types::PermissionState permissions_;
  QString errorKey_;
  bool started_ = false;

 private:
  void followRights();
  static QString errorKeyOf(const std::exception_ptr& error);
  std::function<void()> invalidate_;
  bool listRead_ = false;
};

class QueueDetailState : public RoutingDetailState {
  Q_OBJECT
  Q_PROPERTY(QString queueId READ queueId WRITE open NOTIFY changed)
  Q_PROPERTY(bool live READ live NOTIFY changed)
  Q_PROPERTY(int waiting READ waiting NOTIFY changed)
  Q_PROPERTY(bool canMonitor READ canMonitor NOTIFY changed)
  Q_PROPERTY(QString busyId READ busyId NOTIFY changed)
  Q_PROPERTY(int inCount READ inCount NOTIFY changed)
  Q_PROPERTY(int total READ total NOTIFY changed)
  Q_PROPERTY(QObject* agents READ agentsObject CONSTANT)

 public:
  explicit QueueDetailState(QObject* parent = nullptr);
  ~QueueDetailState() override;

  void open(const QString& queueId);
  Q_INVOKABLE void toggleLogin(const QString& extensionId);
  Q_INVOKABLE void togglePause(const QString& extensionId);

  QString queueId() const { return queueId_; }
  QString title() const override;
  bool enabled() const override { return row_ && row_->enabled; }
  bool live() const { return row_ && row_->live; }
  int waiting() const { return row_ ? row_->waiting : 0; }
  bool canToggle() const override { return row_ && canWriteQueues(permissions_) && busyId_.isEmpty(); }
  bool canMonitor() const { return canMonitorQueues(permissions_); }
  QString busyId() const { return busyId_; }
  int inCount() const { return row_ ? loggedInCount(*row_) : 0; }
  int total() const { return row_ ? int(row_->agents.size()) : 0; }
  QObject* agentsObject() { return agents_.get(); }
  platform::KeyedListModel<AgentRowView>& agents() { return *agents_; }

 protected:
  void show() override;
  bool hasRow() const override { return row_.has_value(); }
  QString rowName() const override { return row_ ? row_->name : QString(); }
  QString pauseMessageKey() const override { return QStringLiteral("app.admin.queues_pause_message"); }
  std::function<QCoro::Task<void>(QString)> enabledWrite(bool enabled) override;

 private:
  QCoro::Task<void> runAgent(QString busyId, std::function<QCoro::Task<void>()> work, QString successKey);

  std::unique_ptr<platform::KeyedListModel<AgentRowView>> agents_;
  std::optional<QList<QueueOverviewRow>> list_;
  std::optional<QueueOverviewRow> row_;
  QString queueId_;
  QString busyId_;
};

class RingGroupDetailState : public RoutingDetailState {
  Q_OBJECT
  Q_PROPERTY(QString groupId READ groupId WRITE open NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(int memberCount READ memberCount NOTIFY changed)
  Q_PROPERTY(QObject* members READ membersObject CONSTANT)

 public:
  explicit RingGroupDetailState(QObject* parent = nullptr);
  ~RingGroupDetailState() override;

  void open(const QString& groupId);

  QString groupId() const { return groupId_; }
  QString title() const override;
  bool enabled() const override { return row_ && row_->enabled; }
  bool canToggle() const override { return row_ && canWriteRingGroups(permissions_) && !busy_; }
  bool busy() const { return busy_; }
  int memberCount() const { return row_ ? int(row_->members.size()) : 0; }
  QObject* membersObject() { return members_.get(); }

 protected:
  void show() override;
  bool hasRow() const override { return row_.has_value(); }
  QString rowName() const override { return row_ ? row_->name : QString(); }
  QString pauseMessageKey() const override { return QStringLiteral("app.admin.queues_pause_group_message"); }
  std::function<QCoro::Task<void>(QString)> enabledWrite(bool enabled) override;

 private:
  QCoro::Task<void> runSwitch(std::function<QCoro::Task<void>()> work, QString successKey);

  std::unique_ptr<platform::KeyedListModel<MemberRowView>> members_;
  std::optional<QList<RingGroupRow>> list_;
  std::optional<RingGroupRow> row_;
  QString groupId_;
  bool busy_ = false;
};

}  // namespace tarn::admin
