#include "app/call/phone/network_changes.h"

namespace tarn::call {

NetworkChanges::NetworkChanges(core::ConnectionKinds& source, platform::TimerService& timers)
    : source_(source), timers_(timers) {}

void NetworkChanges::subscribe(QObject* context, std::function<void()> handler) {
  connect(this, &NetworkChanges::changed, context, std::move(handler));
  if (listening_) return;
  listening_ = true;
  connect(&source_, &core::ConnectionKinds::changed, this, &NetworkChanges::onKinds);
  // A report that came before anybody listened is the baseline.
  if (const std::optional<QStringList> now = source_.current()) onKinds(*now);
}

void NetworkChanges::onKinds(const QStringList& kinds) {
  if (!baseline_) {
    baseline_ = kinds;
    return;
  }
  latest_ = kinds;
  debounce_.cancel();
  if (latest_ == *baseline_) return;
  debounce_ = timers_.singleShot(kDebounce, [this] {
    if (latest_ == *baseline_) return;
    baseline_ = latest_;
    emit changed();
  });
}

const platform::Provider<std::shared_ptr<NetworkChanges>> networkChangesProvider(
    QStringLiteral("networkChanges"), [](platform::Ref&) {
      return std::make_shared<NetworkChanges>(core::ConnectionKinds::instance(), platform::systemTimers());
    });

}  // namespace tarn::call
