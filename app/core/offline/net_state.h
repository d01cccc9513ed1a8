#pragma once
// NetStateController: the client's one opinion of whether the account's server can be reached
// (online, reconnecting, offline), fed by reachability probes and by the outcomes of real
// requests. A failed probe while online is checked once more 2 s later; a second failure in a
// row means reconnecting, and probes then back off (2, 4, 8, 15, then every 30 s) until one
// succeeds or any response arrives. The operating system's connectivity reports come in through
// setConnectivity (ConnectivityWatcher); a loss that lasts 2 s means offline.
// returns() and the backOnline signal stand for backOnlineProvider: one more on every return
// to online. backOnlineCounter() is the process-wide count for listeners outside the holders.
// Threading: event loop only.

#include "app/platform/async/backoff.h"
#include "app/platform/async/clock.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {

class NetStateController : public QObject {
  Q_OBJECT
 public:
  // Answers whether the server answered at all; an exception counts as no.
  using Probe = std::function<QCoro::Task<bool>()>;

  NetStateController(Probe probe, platform::TimerService& timers, QObject* parent = nullptr);
  ~NetStateController() override;

  types::NetState state() const { return state_; }
  int returns() const { return returns_; }  // how often the state came back to online (backOnlineProvider)

  // One probe; never two at once.
  QCoro::Task<void> probe();
  void startProbe();
  // An HTTP response arrived (any status).
  void markReachable();
  // A request failed without a response.
  void noteNetworkFailure();
  // Back to online without counting a return, nothing timed (no session to watch).
  void reset();
  // The operating system's connectivity report.
  void setConnectivity(bool connected);

 signals:
  void stateChanged();
  void backOnline(int returns);
  // The server answered (a response or a successful probe), whatever the state was.
  void reached();

 private:
  void setState(types::NetState state);
  void scheduleBackoff();

  Probe probe_;
  platform::TimerService& timers_;
  types::NetState state_ = types::NetState::online;
  bool connectivity_ = true;
  bool probing_ = false;
  platform::Backoff waits_ =
      platform::Backoff::steps({std::chrono::seconds(2), std::chrono::seconds(4), std::chrono::seconds(8),
                                std::chrono::seconds(15), std::chrono::seconds(30)});
  int failures_ = 0;
  int returns_ = 0;
  int generation_ = 0;
  platform::Timer grace_, backoff_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

int backOnlineCounter();

// The operating system's active connection kinds ("ethernet", "wifi", "cellular", "bluetooth",
// "other"; empty: no network), as the ConnectivityWatcher last read them. Nothing is known
// before the watcher's backend has loaded (it loads after the first frame). The phone's network
// changes and its "offline" line problem read it.
class ConnectionKinds : public QObject {
  Q_OBJECT
 public:
  static ConnectionKinds& instance();
  std::optional<QStringList> current() const { return current_; }
  // Whether a report said there is no network at all; unknown counts as a network.
  bool knownOffline() const { return current_ && current_->isEmpty(); }
  void report(const QStringList& kinds);

 signals:
  void changed(const QStringList& kinds);

 private:
  std::optional<QStringList> current_;
};

// Feeds a NetStateController with the operating system's connectivity reports through
// QNetworkInformation when a backend with reachability exists; without one nothing is reported
// and the probes alone decide. Reports "connected" when reachability is not Disconnected.
class ConnectivityWatcher : public QObject {
  Q_OBJECT
 public:
  // Also reports the connection kinds to `kinds` (ConnectionKinds::instance() in the app).
  explicit ConnectivityWatcher(NetStateController& net, QObject* parent = nullptr,
                               ConnectionKinds* kinds = &ConnectionKinds::instance());
  bool hasBackend() const { return backend_; }

 private:
  bool backend_ = false;
};

// The reachability probe of a server: GET <base>/api/v1/version without authentication, 5 s
// for each of connect, send and receive; any response counts. An empty base answers true.
QCoro::Task<bool> probeServer(QString baseUrl);

}  // namespace tarn::core
