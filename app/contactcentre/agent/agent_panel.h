#pragma once
// AgentPanelState: the "/agent" screen. Whether the user's status has taken them out of queue
// work, one card per queue (state, pause reason, today's figures, waiting callers) and log-in
// and log-out for all queues or one. It loads at start and then every agentRefreshInterval; a
// tick is skipped while the previous load still runs, so a slow server never piles requests up.
// A state answered from the offline cache is marked as not live. A log-in or log-out that fails
// says so and reloads, so the cards never show a state the server does not have. A queue newly
// paused for missed calls is announced once by a toast (again after its pause ended).
// Threading: event loop only.

#include "app/contactcentre/agent/agent_records.h"
#include "app/contactcentre/shared/panel_loader.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::contactcentre {

struct AgentQueueRow {
  QString queueId;
  QString title;      // name · number
  QString stateKey;   // app.agent.state_*
  QString pausedKey;  // "" when not paused
  QVariantMap pausedArgs;
  QVariantMap agentsArgs;
  bool todayShown = false;
  QVariantMap todayArgs;
  QString waitingKey;
  QVariantMap waitingArgs;
  QStringList callers;
  bool loggedIn = false;
  bool operator==(const AgentQueueRow&) const = default;
};
AgentQueueRow agentQueueRow(const AgentQueue& q);

// The panel's announcement step over one loaded status: the ids newly paused for missed calls
// (in queue order); `announced` keeps them until their pause ends.
QList<AgentQueue> newMissedCallPauses(QSet<QString>& announced, const AgentStatus& status);

class AgentPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(bool statusOut READ statusOut NOTIFY changed)
  Q_PROPERTY(bool previewShown READ previewShown NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)
  Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY changed)
  Q_PROPERTY(int queueCount READ queueCount NOTIFY changed)
  Q_PROPERTY(QObject* queues READ queuesObject CONSTANT)

 public:
  explicit AgentPanelState(QObject* parent = nullptr);
  ~AgentPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasStatus() const { return status_.has_value(); }
  bool failed() const { return loader_.failed(); }
  bool offline() const { return offline_; }
  bool statusOut() const { return status_ && status_->statusLoggedOut; }
  bool previewShown() const { return status_ && !status_->queues.isEmpty() && maySelfCall_; }
  bool busy() const { return busy_; }
  QString noticeKey() const { return notice_; }
  bool noticeIsError() const { return noticeIsError_; }
  int queueCount() const { return status_ ? int(status_->queues.size()) : 0; }
  QObject* queuesObject() { return queues_.get(); }
  // How many loads ran, and how many ticks asked for one (tests).
  int loads() const { return loader_.loads(); }
  int ticks() const { return loader_.ticks(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void logInAll() { act(QString(), true); }
  Q_INVOKABLE void logOutAll() { act(QString(), false); }
  // A queue's button: logs out when logged in, else in.
  Q_INVOKABLE void toggleQueue(const QString& queueId);

 signals:
  void changed();
  // A missed-calls pause to announce: the text and the toast's key.
  void toast(const QString& text, const QString& key);

 private:
  QCoro::Task<void> load();
  void act(const QString& queueId, bool loggedIn);
  QCoro::Task<void> run(QString queueId, bool loggedIn);
  void apply(const AgentStatus& status);

  std::optional<AgentStatus> status_;
  bool offline_ = false;
  bool busy_ = false;
  bool maySelfCall_ = false;
  QString notice_;
  bool noticeIsError_ = false;
  QSet<QString> announced_;
  std::unique_ptr<platform::KeyedListModel<AgentQueueRow>> queues_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
