#pragma once
// The wallboard: one card per live queue (waiting now, the longest wait, agents logged in, the
// service level since local midnight and its grade). Live data reload 300 ms after the last of a
// burst of "queue." events (and after every reconnection), and by panelRefreshInterval only
// while the event stream is down; service levels every slaRefreshInterval. The screen is kept
// awake while the board is shown, through a hold counted with the call engine's.
//   QueueEventsNotifier  the "queue" topic as {connected, version}; lives while watched
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/contactcentre/supervisor/report_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QHash>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace tarn::call {
class ScreenKeepAwake;
}

namespace tarn::contactcentre {

struct QueueEventsState {
  bool connected = false;
  int version = 0;
  bool operator==(const QueueEventsState&) const = default;
};

class QueueEventsNotifier final : public platform::Notifier<QueueEventsState> {
 public:
  QueueEventsState build(platform::Ref& ref) override;
  // What the stream hands in (tests call them directly).
  void connectedMarker();
  void disconnectedMarker();
  void queueEvent();
};
extern const platform::NotifierProvider<QueueEventsNotifier> queueEventsProvider;
// A panel over the queues reloads after each queue event and each reconnection (through its
// loader: never a second load beside a running one).
void reloadOnQueueEvents(platform::ViewModel& owner, PanelLoader& loader);
// The service levels' reload period; none turns it off (30 s).
extern const platform::Provider<std::optional<std::chrono::milliseconds>> slaRefreshInterval;

// The grade of a queue's service level: none without a row or with nothing handled; else good
// from 80, warn from 60, bad below (and for a value that is no number).
types::SlaTone slaGrade(const SlaQueueRow* row);

struct WallboardCard {
  QString queueId;
  QString heading;  // name · number
  int waiting = 0;
  QString longest;  // m:ss or h:mm:ss of the longest current wait
  int loggedIn = 0;
  int agents = 0;
  QString sla;            // "-" or the rounded percentage and " %"
  QString slaTone;        // "", "busy" (warn) or "missed" (bad)
  QString countsLine;     // under the grid when the queue handled calls
  bool noneLine = false;  // "nothing to grade" under the grid
  bool operator==(const WallboardCard&) const = default;
};
WallboardCard wallboardCard(const LiveQueue& q, const SlaQueueRow* sla, qint64 nowMs);

class WallboardPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool live READ live NOTIFY changed)
  Q_PROPERTY(bool slaOff READ slaOff NOTIFY changed)
  Q_PROPERTY(bool liveConnected READ liveConnected NOTIFY changed)
  Q_PROPERTY(int queueCount READ queueCount NOTIFY changed)
  Q_PROPERTY(QObject* cards READ cardsObject CONSTANT)

 public:
  explicit WallboardPanelState(QObject* parent = nullptr);
  ~WallboardPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasData() const { return data_.has_value(); }
  bool failed() const { return loader_.failed(); }
  bool live() const { return data_ && data_->live; }
  bool slaOff() const { return slaOff_; }
  bool liveConnected() const { return liveConnected_; }
  int queueCount() const { return data_ ? int(data_->queues.size()) : 0; }
  QObject* cardsObject() { return cards_.get(); }
  int liveLoads() const { return loader_.loads(); }
  int slaLoads() const { return slaLoads_; }
  bool keepsAwake() const;

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();

 signals:
  void changed();

 private:
  QCoro::Task<void> loadLive();
  QCoro::Task<void> loadSla();
  void show();

  std::optional<SupervisorPanelData> data_;
  QHash<QString, SlaQueueRow> slaRows_;
  bool slaOff_ = false;
  bool liveConnected_ = false;
  int version_ = -1;
  int slaLoads_ = 0;
  // On the app's timer service: a burst of events reloads 300 ms after its last one.
  platform::Timer debounce_;
  platform::Timer slaTimer_;
  std::unique_ptr<call::ScreenKeepAwake> keepAwake_;
  std::unique_ptr<platform::KeyedListModel<WallboardCard>> cards_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
