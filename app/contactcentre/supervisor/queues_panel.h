#pragma once
// QueuesPanelState: the console's queues panel. The live picture as flat rows (a queue's header,
// its agents or "no agents", its waiting row, its answered calls or "no calls"), reloaded every
// panelRefreshInterval; a tick that comes while a load runs is skipped. It publishes the waiting
// callers as the console's `waiting` badge. Commands: listen, whisper or barge into a call (POST
// for a new supervision, PUT for one this view holds), log an agent in or out, pause or resume.
// `ownSupervisions` holds the replies of this view's monitor commands and loses a call once the
// server no longer lists its supervision. A picture from the offline cache is said to be one.
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/contactcentre/supervisor/supervisor_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::contactcentre {

// One row of the panel. kind: "queue", "noAgents", "agent", "waiting", "call", "noCalls".
struct QueuePanelRow {
  QString rowKey;
  QString kind;
  QString queueId;
  QString id;  // the agent's extension id or the call id
  QString title;
  QString subtitle;
  QString stateKey;  // agent: the pill's text key; call: "mine", "other" or "none"
  QString tone;      // "available", "busy", "neutral"
  bool loggedIn = false;
  bool paused = false;
  bool showPause = false;
  qint64 sinceMs = 0;  // a call's answer time
  QString mode;        // the current mode's wire value ("" for none)
  bool connected = false;
  int level = -1;  // -1 for none
  bool operator==(const QueuePanelRow&) const = default;
};

using types::SupervisionOwner;

struct OwnerView {
  SupervisionOwner owner;
  MonitorModeValue mode;
  bool connected = false;
  std::optional<int> level;
};
// How a call row shows the supervision (owner, mode, connected, level) given this view's own.
OwnerView queueCallView(const QueueCall& call, const QHash<QString, Supervision>& own);
// The rows of a picture.
QList<QueuePanelRow> queuePanelRows(const SupervisorPanelData& data, const QHash<QString, Supervision>& own);
// Drops the calls whose supervision the picture no longer lists.
void pruneOwnSupervisions(QHash<QString, Supervision>& own, const SupervisorPanelData& data);

class QueuesPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool live READ live NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(QString offlineSince READ offlineSince NOTIFY changed)
  Q_PROPERTY(int queueCount READ queueCount NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
  Q_PROPERTY(QString busyCall READ busyCall NOTIFY changed)
  Q_PROPERTY(QString busyAgent READ busyAgent NOTIFY changed)
  Q_PROPERTY(double nowMs READ nowMs NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit QueuesPanelState(QObject* parent = nullptr);
  ~QueuesPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasData() const { return data_.has_value(); }
  bool failed() const { return loader_.failed(); }
  bool live() const { return data_ && data_->live; }
  bool offline() const { return offline_; }
  QString offlineSince() const { return offlineSince_; }
  int queueCount() const { return data_ ? int(data_->queues.size()) : 0; }
  QString message() const { return message_; }
  bool messageIsError() const { return messageIsError_; }
  QString busyCall() const { return busyCall_; }
  QString busyAgent() const { return busyAgent_; }
  double nowMs() const { return double(nowMs_); }
  QObject* rowsObject() { return rows_.get(); }
  const QHash<QString, Supervision>& ownSupervisions() const { return own_; }
  int loads() const { return loader_.loads(); }
  int ticks() const { return loader_.ticks(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void monitor(const QString& callId, const QString& mode);
  Q_INVOKABLE void toggleLogin(const QString& extensionId);
  Q_INVOKABLE void togglePause(const QString& extensionId);
  Q_INVOKABLE QString elapsed(double sinceMs) const;

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> runMonitor(QString callId, MonitorModeValue mode, bool mine);
  QCoro::Task<void> runAgent(QueueAgent agent, bool login);
  void show();
  std::optional<QueueAgent> agentOf(const QString& extensionId) const;
  std::optional<QueueCall> callOf(const QString& callId) const;

  std::optional<SupervisorPanelData> data_;
  QHash<QString, Supervision> own_;
  bool offline_ = false;
  QString offlineSince_;
  QString message_;
  bool messageIsError_ = false;
  QString busyCall_;
  QString busyAgent_;
  qint64 nowMs_ = 0;
  std::unique_ptr<platform::KeyedListModel<QueuePanelRow>> rows_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
