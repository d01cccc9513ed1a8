#pragma once
// CallPlacer: how the recents and the dial pad start and end calls. The call engine provides
// the implementation (its phone controller): it installs it with
//   container.readNotifier(installedCallPlacerProvider).setState(placer)
// (or overrides callPlacerProvider). Until then callPlacerProvider gives a placer that is not
// ready and whose every dial fails with CallPlacerUnavailable, which the dial pad shows.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

namespace tarn::recents {

struct CallPlacerUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CallPlacer {
 public:
  virtual ~CallPlacer() = default;
  // The phone's setup is ready: the dial pad is enabled (whatever the registration).
  virtual bool ready() const = 0;
  // The Call-IDs of the calls the phone holds now.
  virtual QStringList callIds() const = 0;
  // The phone reported an action error for the last action (say, not ready).
  virtual bool hasActionError() const = 0;
  // Starts a call to an already checked number; completes when the engine has taken it.
  virtual QCoro::Task<void> dial(QString number, bool video) = 0;
  virtual QCoro::Task<void> hangUp(QString callId) = 0;
};

extern const platform::StateProvider<std::shared_ptr<CallPlacer>> installedCallPlacerProvider;
extern const platform::Provider<std::shared_ptr<CallPlacer>> callPlacerProvider;

}  // namespace tarn::recents
