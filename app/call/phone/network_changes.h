#pragma once
// NetworkChanges: one event each time the computer's set of active connections has really
// changed (Wi-Fi to Ethernet, a VPN coming up, the network coming back), for the lines to
// reconnect and their calls to restart ICE. The first report is the baseline; a change must
// hold for 1.5 s, so a flap that comes back to the baseline within that time gives nothing.
//
// Threading: event loop only. It listens to its source only once somebody subscribed.

#include "app/core/offline/net_state.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::call {

class NetworkChanges : public QObject {
  Q_OBJECT
 public:
  static constexpr platform::Millis kDebounce{1500};

  NetworkChanges(core::ConnectionKinds& source, platform::TimerService& timers);

  // Calls handler on every change while context lives.
  void subscribe(QObject* context, std::function<void()> handler);
  // Whether the source last said there is no network at all.
  bool knownOffline() const { return source_.knownOffline(); }

 signals:
  void changed();

 private:
  void onKinds(const QStringList& kinds);

  core::ConnectionKinds& source_;
  platform::TimerService& timers_;
  bool listening_ = false;
  std::optional<QStringList> baseline_;
  QStringList latest_;
  platform::Timer debounce_;
};

// The app's: the operating system's connection kinds on the real timers.
extern const platform::Provider<std::shared_ptr<NetworkChanges>> networkChangesProvider;

}  // namespace tarn::call
