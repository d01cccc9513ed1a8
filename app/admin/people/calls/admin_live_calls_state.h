#pragma once
// The live calls page: loads on open, reloads at the interval (5 s) and rebuilds its clocks every
// second while shown; filters by trunk or internal calls and a search; monitors a call (listen,
// whisper, barge) or hangs it up after the console's confirmation. One action at a time; a
// success shows its toast and loads again, a failure shows one toast and no success. The last
// good list stays through failed reloads; the error shows only while none was loaded.
// Threading: event loop only.

#include "app/admin/people/calls/admin_live_calls.h"
#include "app/admin/people/console/admin_confirm.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/clock.h"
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

enum class AdminCallFilter { all, trunk, internal };

bool passesLiveCallFilter(const LiveCallRow& call, AdminCallFilter filter, const QString& search);

struct LiveCallRowView {
  QString callId;
  QString icon;  // "inbound", "outbound", "internal"
  bool answered = false;
  QString title;
  QString stateKey;
  bool trunk = false;
  bool emergency = false;
  QString clock;
  bool monitorable = false;
  bool busy = false;
  bool operator==(const LiveCallRowView&) const = default;
};
LiveCallRowView liveCallRowView(const LiveCallRow& call, const QDateTime& now, bool monitorable, bool busy);

class LiveCallsState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(int trunkCount READ trunkCount NOTIFY changed)
  Q_PROPERTY(QString filter READ filter NOTIFY changed)
  Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
  Q_PROPERTY(QVariantMap confirmArgs READ confirmArgs NOTIFY changed)

 public:
  explicit LiveCallsState(QObject* parent = nullptr);
  ~LiveCallsState() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<LiveCallRowView>& rows() { return *rows_; }
  QString phase() const;
  QString errorKey() const { return errorKey_; }
  int count() const { return calls_ ? static_cast<int>(calls_->size()) : 0; }
  int trunkCount() const;
  QString filter() const;
  bool confirming() const { return confirming_; }
  QVariantMap confirmArgs() const { return confirmArgs_; }

  // Where the step-up dialog shows (AuthServices.stepUp) and the page whose visibility counts.
  Q_INVOKABLE void setScreen(QObject* stepUp, QObject* page);
  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  Q_INVOKABLE void setSearch(const QString& text);
  Q_INVOKABLE void setFilter(const QString& name);
  Q_INVOKABLE void monitor(const QString& callId, const QString& mode);
  Q_INVOKABLE void hangUp(const QString& callId);
  Q_INVOKABLE void answerConfirm(bool confirmed);

  QCoro::Task<void> load();
  QCoro::Task<void> monitorTask(QString callId, AdminMonitorMode mode);
  QCoro::Task<void> hangUpTask(QString callId);

 signals:
  void changed();
  void toast(const QString& key);
  void reloaded();
  void confirmAnswered(bool confirmed);

 private:
  QCoro::Task<void> runCallAction(QString callId, std::function<QCoro::Task<void>()> action, QString successKey);
  void show();
  QDateTime now();

  std::unique_ptr<platform::KeyedListModel<LiveCallRowView>> rows_;
  std::optional<QList<LiveCallRow>> calls_;
  QSet<QString> monitorable_;
  QString errorKey_;
  std::optional<QString> busyCallId_;
  QString search_;
  AdminCallFilter filter_ = AdminCallFilter::all;
  types::PermissionState permissions_;
  platform::Timer reloadTimer_;
  platform::Timer clockTimer_;
  bool confirming_ = false;
  QVariantMap confirmArgs_;
  QPointer<auth::StepUpPrompter> stepUp_;
  QPointer<QObject> page_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
