/*
 * Turns probe results, request outcomes and system connectivity reports into one network state and
 * announces its changes. They go through setState, except in reset, which must not count a return.
 * One probe runs at a time, and a failed one arranges the next through the backoff_ timer, unless
 * the system reports no network. A probe can outlast its session and even its controller, so it
 * checks alive_ and generation_ after waiting. ConnectivityWatcher supplies the system's reports,
 * and probeServer is a probe made of a single HTTP request.
 */
#include "app/core/offline/net_state.h"

#include "app/core/offline/net_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QDebug>
#include <QtNetwork/QNetworkInformation>

namespace tarn::core {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kOfflineGrace = seconds(2);
constexpr milliseconds kRecheckDelay = seconds(2);
// Sums the returns of all controllers in the process, while returns_ counts those of one.
int gBackOnline = 0;

}  // namespace

NetStateController::NetStateController(Probe probe, platform::TimerService& timers, QObject* parent)
    : QObject(parent), probe_(std::move(probe)), timers_(timers) {}

// A waiting probe holds its own copy of this pointer, so it can still read the flag once the
// controller is gone.
NetStateController::~NetStateController() { *alive_ = false; }

void NetStateController::setState(types::NetState state) {
  // Setting the present state again does nothing, so a stream of responses while online emits no
  // stateChanged.
  if (state == state_) return;
  const types::NetState before = state_;
  state_ = state;
  if (state == types::NetState::online) {
    grace_.cancel();
    backoff_.cancel();
    waits_.reset();
    failures_ = 0;
    if (before != types::NetState::online) {
      ++returns_;
      ++gBackOnline;
    }
  }
  qInfo().noquote() << "[net] the server is" << types::memberName(state);
  // Emitted after the counters and timers are settled, so a slot that reads state() or returns()
  // sees the new values.
  emit stateChanged();
  if (state == types::NetState::online && before != types::NetState::online) emit backOnline(returns_);
}

void NetStateController::scheduleBackoff() {
  // Each call takes the next, longer wait. Leaving probe time aside, failures at 0 s and 2 s lead
  // to reconnecting, and further probes follow at 4, 8, 16, 31 and 61 s.
  backoff_ = timers_.singleShot(waits_.next(), [this] { startProbe(); });
}

void NetStateController::startProbe() { platform::detach(probe(), QStringLiteral("[net] reachability probe")); }

QCoro::Task<void> NetStateController::probe() {
  if (probing_) co_return;
  probing_ = true;
  // A probe started by a failed request or a report takes the place of the timed one still
  // waiting.
  backoff_.cancel();
  const std::shared_ptr<bool> alive = alive_;
  const int generation = generation_;
  QCoro::Task<bool> probing =
      platform::valueOr([this] { return probe_(); }, false, "core.offline", "the probe failed: counted as not reached");
  const bool reached = co_await std::move(probing);
  if (!*alive) co_return;
  // Cleared before the generation test; otherwise a reset during a probe would block all later
  // ones.
  probing_ = false;
  if (generation != generation_) co_return;  // reset meanwhile: the answer is for nobody
  if (reached) {
    // An answer from the server outweighs a system report of no network.
    connectivity_ = true;
    setState(types::NetState::online);
    emit this->reached();
    co_return;
  }
  if (!connectivity_) co_return;  // the next connectivity report decides
  if (state_ == types::NetState::online) {
    ++failures_;
    // The first failure counted while online only arranges a recheck; the state stays online
    // meanwhile.
    if (failures_ == 1) {
      backoff_ = timers_.singleShot(kRecheckDelay, [this] { startProbe(); });
      co_return;
    }
    setState(types::NetState::reconnecting);
  }
  scheduleBackoff();
}

void NetStateController::markReachable() {
  connectivity_ = true;
  // Needed here because setState returns early when the state is online already.
  failures_ = 0;
  setState(types::NetState::online);
  emit reached();
}

void NetStateController::noteNetworkFailure() {
  // While offline, the next connectivity report starts the probe. While reconnecting, a failed
  // request brings the next probe forward.
  if (state_ == types::NetState::offline || probing_) return;
  startProbe();
}

void NetStateController::reset() {
  ++generation_;
  grace_.cancel();
  backoff_.cancel();
  waits_.reset();
  failures_ = 0;
  if (state_ == types::NetState::online) return;
  // Written directly, because setState would count a return and emit backOnline.
  state_ = types::NetState::online;
  emit stateChanged();
}

void NetStateController::setConnectivity(bool connected) {
  if (connected == connectivity_) return;
  connectivity_ = connected;
  grace_.cancel();
  if (!connected) {
    backoff_.cancel();
    grace_ = timers_.singleShot(kOfflineGrace, [this] {
      // Asked again because a response can set connectivity_ while the state is still online;
      // setState then returns early and leaves this timer running.
      if (!connectivity_) setState(types::NetState::offline);
    });
    return;
  }
  // A loss that ends within the grace time while online changes no state and starts no probe.
  if (state_ != types::NetState::online) {
    setState(types::NetState::reconnecting);
    waits_.reset();
    startProbe();
  }
}

int backOnlineCounter() { return gBackOnline; }

ConnectionKinds& ConnectionKinds::instance() {
  static ConnectionKinds kinds;
  return kinds;
}

void ConnectionKinds::report(const QStringList& kinds) {
  current_ = kinds;
  emit changed(kinds);
}

const platform::Provider<ConnectivityCheck> connectivityCheckProvider(
    QStringLiteral("connectivityCheckProvider"), [](platform::Ref&) -> ConnectivityCheck {
      // Reads the kinds at each call, so a check that a holder keeps stays current.
      return []() -> QCoro::Task<bool> { co_return !ConnectionKinds::instance().knownOffline(); };
    });

namespace {

QStringList kindsOf(const QNetworkInformation& info) {
  if (info.reachability() == QNetworkInformation::Reachability::Disconnected) return {};
  switch (info.transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
      return {QStringLiteral("ethernet")};
    case QNetworkInformation::TransportMedium::WiFi:
      return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Cellular:
      return {QStringLiteral("cellular")};
    case QNetworkInformation::TransportMedium::Bluetooth:
      return {QStringLiteral("bluetooth")};
    case QNetworkInformation::TransportMedium::Unknown:
      break;
  }
  // Connected, but through a medium without a name here; an empty list would read as no network.
  return {QStringLiteral("other")};
}

}  // namespace

ConnectivityWatcher::ConnectivityWatcher(NetStateController& net, QObject* parent, ConnectionKinds* kinds)
    : QObject(parent) {
  if (!QNetworkInformation::instance() &&
      !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
    return;
  const QNetworkInformation* info = QNetworkInformation::instance();
  if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return;
  backend_ = true;
  // net and kinds are kept as plain pointers, so both must outlive the watcher, whose end also
  // ends the connections.
  auto report = [n = &net](QNetworkInformation::Reachability r) {
    n->setConnectivity(r != QNetworkInformation::Reachability::Disconnected);
  };
  // Unknown is no report: the controller keeps its assumption of a network until the system says
  // otherwise.
  if (info->reachability() != QNetworkInformation::Reachability::Unknown) report(info->reachability());
  connect(info, &QNetworkInformation::reachabilityChanged, this, [report](QNetworkInformation::Reachability r) {
    if (r != QNetworkInformation::Reachability::Unknown) report(r);
  });
  if (!kinds) return;
  auto reportKinds = [info, kinds] {
    if (info->reachability() != QNetworkInformation::Reachability::Unknown) kinds->report(kindsOf(*info));
  };
  reportKinds();
  connect(info, &QNetworkInformation::reachabilityChanged, this, reportKinds);
  // The medium can change while reachability stays the same, as when a cable takes over from
  // Wi-Fi.
  connect(info, &QNetworkInformation::transportMediumChanged, this, reportKinds);
}

QCoro::Task<bool> probeServer(QString baseUrl) {
  QString base = baseUrl.trimmed();
  if (base.isEmpty()) co_return true;
  while (base.endsWith(u'/')) base.chop(1);
  auto options = std::make_shared<platform::BaseOptions>();
  options->connectTimeout = options->sendTimeout = options->receiveTimeout = seconds(5);
  options->responseType = platform::ResponseType::bytes;
  // A 401 or 503 comes back as an ordinary response and counts as reached; an exception makes
  // stepOrNote give false.
  options->validateStatus = platform::acceptEveryStatus();
  auto client = std::make_shared<platform::HttpClient>(options);
  QCoro::Task<bool> asking = platform::stepOrNote(
      [&client, &base]() -> QCoro::Task<void> {
        const QString method = QStringLiteral("GET");
        const QString path = base + QStringLiteral("/api/v1/version");
        QCoro::Task<platform::Response> requesting = client->request(method, path);
        (void)co_await std::move(requesting);
      },
      "core.offline", "the server was not reached");
  const bool reached = co_await std::move(asking);
  client->close(true);
  co_return reached;
}

}  // namespace tarn::core
