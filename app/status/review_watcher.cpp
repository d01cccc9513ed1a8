#include "app/status/review_watcher.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/router/root_view.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDebug>

namespace tarn::status {

ReviewWatcher::ReviewWatcher(ReviewHooks hooks) : hooks_(std::move(hooks)) {}

ReviewWatcher::~ReviewWatcher() { *alive_ = false; }

QCoro::Task<ReviewState> ReviewWatcher::loadState() {
  std::optional<QByteArray> text;
  try {
    auto loading = hooks_.load();
    text = co_await std::move(loading);
  } catch (const std::exception& e) {
    // Unreadable counts as the empty record, as a damaged text does.
    qInfo().noquote() << "[review] the record could not be read:" << e.what();
  }
  ReviewState state;
  if (text) state = ReviewState::fromJsonText(*text);
  co_return state;
}

QCoro::Task<void> ReviewWatcher::saveState(const ReviewState& state) {
  try {
    auto saving = hooks_.save(state.toJsonText());
    co_await std::move(saving);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[review] the record could not be stored:" << e.what();
  }
}

QCoro::Task<void> ReviewWatcher::noteFirstSeen() {
  const std::shared_ptr<bool> alive = alive_;
  auto loading = loadState();
  ReviewState state = co_await std::move(loading);
  if (!*alive || state.firstSeen) co_return;
  state.firstSeen = hooks_.now();
  auto saving = saveState(state);
  co_await std::move(saving);
}

QCoro::Task<void> ReviewWatcher::onCallEndedForReview(call::CallInfo ended) {
  const std::shared_ptr<bool> alive = alive_;
  const QDateTime now = hooks_.now();
  auto loading = loadState();
  const ReviewState loaded = co_await std::move(loading);
  if (!*alive) co_return;
  const ReviewStep step = reviewAfterCall(loaded, ended, now);
  if (step.changed) {
    auto saving = saveState(step.state);
    co_await std::move(saving);
    if (!*alive) co_return;
  }
  if (!step.ask || asking_) co_return;
  bool available = false;
  try {
    auto asking = hooks_.reviewAvailable();
    available = co_await std::move(asking);
  } catch (const std::exception&) {
    platform::noteHandledFailure("status", "the review counts as unavailable");
    available = false;
  }
  if (!*alive || !available) co_return;
  auto waiting = hooks_.wait(kAskAfter);
  co_await std::move(waiting);
  // A call begun meanwhile, or no screen to ask on: the count stays for a later call.
  if (!*alive || asking_ || hooks_.callInProgress() || !hooks_.screenShown()) co_return;
  asking_ = true;
  auto saving = saveState(askedAt(step.state, now));
  co_await std::move(saving);
  bool yes = false;
  try {
    auto question = hooks_.askQuestion();
    yes = co_await std::move(question);
  } catch (const std::exception&) {
    platform::noteHandledFailure("status", "the question counts as answered no");
    yes = false;
  }
  if (!*alive) co_return;
  asking_ = false;
  if (!yes) co_return;
  try {
    auto requesting = hooks_.requestReview();
    co_await std::move(requesting);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[review] the store's review request failed:" << e.what();
  }
}

ReviewHooks reviewHooksFor(platform::ProviderContainer& container) {
  platform::ProviderContainer* c = &container;
  const auto store = [c]() -> core::SecureStore* {
    core::AccountServices* services = c->read(core::accountServicesProvider);
    return services ? &services->secureStore() : nullptr;
  };
  ReviewHooks h;
  h.load = [store]() -> QCoro::Task<std::optional<QByteArray>> {
    core::SecureStore* s = store();
    if (!s) co_return std::nullopt;
    auto reading = s->read(QString::fromLatin1(kReviewStateKey));
    const std::optional<QString> text = co_await std::move(reading);
    // No conditional expression in co_return: GCC 12 miscompiles its temporaries there.
    std::optional<QByteArray> out;
    if (text) out = text->toUtf8();
    co_return out;
  };
  h.save = [store](QByteArray text) -> QCoro::Task<void> {
    core::SecureStore* s = store();
    if (!s) co_return;
    auto writing = s->write(QString::fromLatin1(kReviewStateKey), std::optional<QString>(QString::fromUtf8(text)));
    co_await std::move(writing);
  };
  h.now = [c] { return c->read(core::clockProvider)->now(); };
  h.wait = [c](std::chrono::milliseconds d) -> QCoro::Task<void> {
    auto waiting = c->read(core::timersProvider)->wait(d);
    co_await std::move(waiting);
  };
  h.callInProgress = [c] { return !c->readNotifier(call::phoneControllerProvider).state().calls.isEmpty(); };
  h.screenShown = [c] { return platform::rootViewOnScreen(*c); };
  // No in-app review service on this host: never available, so nothing is ever asked.
  h.reviewAvailable = []() -> QCoro::Task<bool> { co_return false; };
  h.askQuestion = []() -> QCoro::Task<bool> { co_return false; };
  h.requestReview = []() -> QCoro::Task<void> { co_return; };
  return h;
}

}  // namespace tarn::status
