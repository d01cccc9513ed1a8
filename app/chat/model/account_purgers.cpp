#include "app/chat/model/account_purgers.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLoggingCategory>

#include <exception>

namespace tarn::chat {

namespace {
Q_LOGGING_CATEGORY(lcPurge, "tarn.chat.purge")
}

platform::Subscription AccountDataPurgers::add(Purge purge) {
  const std::uint64_t id = next_++;
  steps_->emplace_back(id, std::move(purge));
  std::weak_ptr<Steps> steps = steps_;
  return platform::Subscription([steps, id] {
    if (auto s = steps.lock()) std::erase_if(*s, [id](const auto& step) { return step.first == id; });
  });
}

QCoro::Task<void> AccountDataPurgers::runAll() const {
  const Steps steps = *steps_;
  for (const auto& [id, purge] : steps) {
    // One step that fails leaves the others to run.
    QCoro::Task<platform::Outcome<void>> purgedTask = platform::outcomeOf(purge);
    const platform::Outcome<void> purged = co_await std::move(purgedTask);
    if (!purged) qCWarning(lcPurge).noquote() << "a purge step failed:" << platform::describeError(purged.failure());
  }
}

const platform::Provider<std::shared_ptr<AccountDataPurgers>> accountDataPurgersProvider(
    QStringLiteral("accountDataPurgersProvider"),
    [](platform::Ref&) { return std::make_shared<AccountDataPurgers>(); });

}  // namespace tarn::chat
