#pragma once
// AccountDataPurgers: the purge steps of every cache that keeps per-account data, run in
// registration order when an account's data is wiped. A cache registers its step while it
// lives and removes exactly that step when it goes. One failing step does not stop the others.
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarn::chat {

class AccountDataPurgers {
 public:
  using Purge = std::function<QCoro::Task<void>()>;

  // The step stays registered until the subscription ends.
  [[nodiscard]] platform::Subscription add(Purge purge);
  int size() const { return static_cast<int>(steps_->size()); }
  // Awaits every step in registration order, over a copy of the list.
  QCoro::Task<void> runAll() const;

 private:
  using Steps = std::vector<std::pair<std::uint64_t, Purge>>;
  std::shared_ptr<Steps> steps_ = std::make_shared<Steps>();
  std::uint64_t next_ = 1;
};

extern const platform::Provider<std::shared_ptr<AccountDataPurgers>> accountDataPurgersProvider;

}  // namespace tarn::chat
