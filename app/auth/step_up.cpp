#include "app/auth/step_up.h"

#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_api.h"
#include "app/platform/async/clock.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QJsonObject>

#include <algorithm>

namespace tarn::auth {

namespace {

bool exactlyTrue(const QJsonValue& v) { return v.isBool() && v.toBool(); }

}  // namespace

StepUpPolicy StepUpPolicy::fromJson(const QJsonObject& o) {
  StepUpPolicy p;
  const QJsonValue required = o.value(QStringLiteral("required"));
  p.required = !(required.isBool() && !required.toBool());
  const QJsonValue window = o.value(QStringLiteral("window_secs"));
  if (window.isDouble() && window.toDouble() >= 1)
    p.windowSecs = static_cast<int>(std::min(window.toDouble(), 86400.0));
  p.passkey = exactlyTrue(o.value(QStringLiteral("passkey")));
  p.totp = exactlyTrue(o.value(QStringLiteral("totp")));
  p.password = exactlyTrue(o.value(QStringLiteral("password")));
  return p;
}

StepUpPolicy StepUpPolicy::none() {
  StepUpPolicy p;
  p.required = false;
  return p;
}

QCoro::Task<StepUpPolicy> StepUpApi::policy() const {
  platform::RequestOptions o = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("auth/step-up")));
  // A 404 is an answer (no step-up here), not a failure.
  o.validateStatus = [](int status) { return (status >= 200 && status < 300) || status == 404; };
  QCoro::Task<platform::Response> sent = send(std::move(o));  // named: see ensureStepUp
  const platform::Response reply = co_await std::move(sent);
  if (reply.statusCode == 404) co_return StepUpPolicy::none();
  co_return StepUpPolicy::fromJson(reply.data.toObject());
}

QCoro::Task<void> StepUpApi::verify(std::optional<QString> password, std::optional<QString> code) const {
  QJsonObject body;
  if (password) body.insert(QStringLiteral("password"), *password);
  if (code) body.insert(QStringLiteral("code"), *code);
  QCoro::Task<platform::Response> sent = post(QStringLiteral("auth/step-up"), body);  // named: see ensureStepUp
  co_await std::move(sent);
}

QCoro::Task<PasskeyChallenge> StepUpApi::passkeyChallenge() const {
  QCoro::Task<platform::Response> sent = post(QStringLiteral("auth/step-up/passkey/start"), {});
  const platform::Response reply = co_await std::move(sent);
  co_return PasskeyChallenge::fromReply(reply);
}

QCoro::Task<void> StepUpApi::verifyPasskey(QJsonObject assertion) const {
  QCoro::Task<platform::Response> sent = post(QStringLiteral("auth/step-up/passkey"), std::move(assertion));
  co_await std::move(sent);
}

QCoro::Task<platform::Response> StepUpApi::post(QString path, QJsonObject body) const {
  platform::RequestOptions o = compose(QStringLiteral("POST"), core::ApiPath(path), {}, platform::RequestBody(body));
  static const std::pair<const char*, types::StepUpFailureKind> kRefusals[] = {
      {"VELK-STEPUP-WRONG-PASSWORD", types::StepUpFailureKind::wrongPassword},
      {"VELK-STEPUP-WRONG-CODE", types::StepUpFailureKind::wrongCode},
      {"VELK-STEPUP-CODE-REQUIRED", types::StepUpFailureKind::codeRequired},
      {"VELK-STEPUP-NO-PASSKEY", types::StepUpFailureKind::noPasskey},
      {"VELK-STEPUP-PASSKEY-REQUIRED", types::StepUpFailureKind::passkeyRequired},
      {"VELK-STEPUP-PASSKEY-INVALID", types::StepUpFailureKind::other},
  };
  std::optional<types::StepUpFailureKind> refused;
  try {
    QCoro::Task<platform::Response> sent = send(std::move(o));  // named: see ensureStepUp
    co_return co_await std::move(sent);
  } catch (const platform::HttpException& e) {
    const QString problem = authExceptionOf(e).code;
    for (const auto& [code, kind] : kRefusals)
      if (problem == QLatin1String(code)) refused = kind;
    if (!refused) throw;
  }
  throw StepUpFailure(*refused);
}

const platform::NotifierProvider<StepUpNotifier> stepUpProvider(QStringLiteral("stepUpProvider"));

const platform::Provider<const platform::Clock*> stepUpClockProvider(QStringLiteral("stepUpClockProvider"),
                                                                     [](platform::Ref&) -> const platform::Clock* {
                                                                       return &platform::systemClock();
                                                                     });

std::optional<QDateTime> StepUpNotifier::build(platform::Ref& ref) {
  // Another server or another active account: no earlier step-up counts.
  ref.watch(core::serverBaseUrlProvider);
  ref.watch(core::activeAccountIdProvider);
  // The notifier outlives its rebuilds, so one sign-out reset serves them all.
  if (!hookAdded_) {
    hookAdded_ = true;
    if (AuthController* auth = ref.read(authControllerProvider)) {
      auth->addCleanupHook([guard = alive(), this]() -> QCoro::Task<void> {
        if (guard) reset();
        co_return;
      });
    }
  }
  return std::nullopt;
}

bool StepUpNotifier::isValid(const platform::Clock& clock) const {
  return hasState() && state().has_value() && clock.now() < *state();
}

void StepUpNotifier::grant(int windowSecs, const platform::Clock& clock) {
  setState(clock.now().addSecs(std::max(0, windowSecs)));
}

void StepUpNotifier::reset() { setState(std::nullopt); }

QCoro::Task<bool> ensureStepUp(StepUpScreen screen, platform::ProviderContainer& container, bool forced) {
  const platform::Clock* clock = container.read(stepUpClockProvider);
  if (container.readNotifier(stepUpProvider).isValid(*clock)) co_return true;
  std::shared_ptr<core::ApiClient> api = container.read(core::apiClientProvider);
  std::optional<StepUpPolicy> policy;  // none: it could not be read
  try {
    QCoro::Task<StepUpPolicy> reading = api->group<StepUpApi>().policy();  // named: see below
    policy = co_await std::move(reading);
  } catch (const platform::HttpException&) {
    policy.reset();  // said by the toast below
  }
  const bool isShown = screen.shown && screen.shown();
  if (!policy) {
    if (isShown && screen.toast) screen.toast(QStringLiteral("app.stepup.failed"));
    co_return false;
  }
  if (!policy->required && !forced) co_return true;
  if (!isShown || !screen.ask) co_return false;
  // Named before it is awaited: GCC 12 destroys the temporaries of a co_await expression twice.
  QCoro::Task<std::optional<int>> asked = screen.ask(*policy);
  const std::optional<int> validity = co_await std::move(asked);
  if (!validity) co_return false;
  container.readNotifier(stepUpProvider).grant(*validity, *container.read(stepUpClockProvider));
  co_return true;
}

}  // namespace tarn::auth
