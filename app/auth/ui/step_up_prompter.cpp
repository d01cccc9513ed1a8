#include "app/auth/ui/step_up_prompter.h"

#include "app/auth/passkeys.h"
#include "app/auth/ui/step_up_dialog_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/promise.h"

#include <QtQml/QQmlEngine>

namespace tarn::auth {

namespace {

// The parameters keep the ApiClient (and so its group) alive while the request runs.
QCoro::Task<void> verifyWith(std::shared_ptr<core::ApiClient> api, std::optional<QString> password,
                             std::optional<QString> code) {
  // Tasks are named before they are awaited: GCC 12 destroys the temporaries of a co_await
  // expression twice.
  QCoro::Task<void> sent = api->group<StepUpApi>().verify(std::move(password), std::move(code));
  co_await std::move(sent);
}

// The server's challenge, the security key's assertion, then the server's check.
QCoro::Task<void> verifyByPasskey(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<PasskeyChallenge> started = api->group<StepUpApi>().passkeyChallenge();
  const PasskeyChallenge challenge = co_await std::move(started);
  QCoro::Task<QJsonObject> signing = signPasskeyChallenge(challenge, api->baseUrl());
  const QJsonObject assertion = co_await std::move(signing);
  QCoro::Task<void> sent = api->group<StepUpApi>().verifyPasskey(assertion);
  co_await std::move(sent);
}

}  // namespace

StepUpPrompter::StepUpPrompter(QObject* parent) : QObject(parent) {}

StepUpPrompter::~StepUpPrompter() {
  // The dialog's caller resumes at once with "cancelled"; nothing is signalled from here on.
  closing_ = true;
  if (StepUpDialogState* open = dialog_.data()) {
    dialog_ = nullptr;
    open->cancel();
    delete open;
  }
}

QObject* StepUpPrompter::dialog() const { return dialog_.data(); }

void StepUpPrompter::setHosted(bool hosted) {
  if (hosted == hosted_) return;
  hosted_ = hosted;
  emit hostedChanged();
}

StepUpScreen StepUpPrompter::screen(std::function<bool()> shown) {
  QPointer<StepUpPrompter> self(this);
  StepUpScreen s;
  s.shown = [self, shown = std::move(shown)] { return self && self->hosted_ && shown && shown(); };
  s.ask = [self](StepUpPolicy policy) -> QCoro::Task<std::optional<int>> {
    if (!self) return []() -> QCoro::Task<std::optional<int>> { co_return std::nullopt; }();
    return self->ask(policy);
  };
  s.toast = [self](QString key) {
    if (self) emit self->toastRequested(key);
  };
  return s;
}

QCoro::Task<bool> StepUpPrompter::ensure(std::function<bool()> shown, bool forced) {
  if (!container_) co_return false;
  QCoro::Task<bool> check = tarn::auth::ensureStepUp(screen(std::move(shown)), *container_, forced);
  co_return co_await std::move(check);
}

void StepUpPrompter::ensureStepUp(QObject* screenObject, bool forced, const QJSValue& done) {
  QPointer<QObject> page(screenObject);
  auto run = [](QPointer<StepUpPrompter> self, QPointer<QObject> page, bool forced,
                QJSValue done) -> QCoro::Task<void> {
    bool passed = false;
    if (self) {
      QCoro::Task<bool> check = self->ensure([page] { return page && page->property("visible").toBool(); }, forced);
      passed = co_await std::move(check);
    }
    if (self && !self->closing_ && done.isCallable()) done.call({QJSValue(passed)});
  };
  platform::detach(run(this, page, forced, done), QStringLiteral("[auth] step-up check"));
}

QCoro::Task<std::optional<int>> StepUpPrompter::ask(StepUpPolicy policy) {
  if (dialog_) dialog_->cancel();
  std::shared_ptr<core::ApiClient> api = container_ ? container_->read(core::apiClientProvider) : nullptr;
  if (!api) co_return std::nullopt;
  platform::Promise<std::optional<int>> result;
  auto* state = new StepUpDialogState(
      policy,
      [api](std::optional<QString> password, std::optional<QString> code) {
        return verifyWith(api, std::move(password), std::move(code));
      },
      [self = QPointer<StepUpPrompter>(this), result](std::optional<int> validity) mutable {
        // The dialog closes from inside its own key or click handler: the caller goes on (and
        // the view drops the dialog) after that handler has returned.
        if (!self || self->closing_) {
          result.resolve(validity);
          return;
        }
        QMetaObject::invokeMethod(
            self, [result, validity]() mutable { result.resolve(validity); }, Qt::QueuedConnection);
      },
      this);
  state->setPasskeyVerify([api] { return verifyByPasskey(api); });
  // The view only shows it; this object deletes it.
  QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
  dialog_ = state;
  emit dialogChanged();
  QPointer<StepUpPrompter> self(this);
  QPointer<StepUpDialogState> kept(state);
  const std::optional<int> validity = co_await result;
  if (self && !closing_ && dialog_ == state) {
    dialog_ = nullptr;
    emit dialogChanged();
  }
  if (self && !closing_ && kept) kept->deleteLater();
  co_return validity;
}

}  // namespace tarn::auth
