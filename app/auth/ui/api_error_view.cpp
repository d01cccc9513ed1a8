/*
 * Turns a failed load into the texts, icon and button a screen shows in place of its content. The
 * rules sit in one stateless function; the screen state feeds it the configuration, the last known
 * server version and the network state, and keeps the result in look_ for the QML properties. A
 * new configuration or network state, or a new version while the view is shown, goes through
 * rebuild(), the one place where look_ changes.
 */
#include "app/auth/ui/api_error_view.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/server_version.h"
#include "app/core/offline/net_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/screens/screen_states.h"
#include "app/registry/shell_services.h"

namespace tarn::auth {

namespace {

ApiErrorLook keyed(const char* view, const char* title, const char* body, const char* icon) {
  return {
      QString::fromLatin1(view), QString::fromLatin1(title), {}, QString::fromLatin1(body), QString::fromLatin1(icon)};
}

}  // namespace

ApiErrorLook apiErrorViewFor(const std::optional<QString>& message, const core::ApiFailure& f,
                             const std::optional<QString>& serverVersion, types::NetState net) {
  if (f.unauthorized) {
    ApiErrorLook s = keyed("api-error-session-ended", "app.session.ended_title", "app.session.ended_body", "session");
    s.signIn = true;
    return s;
  }
  if (f.forbidden) return keyed("api-error-forbidden", "app.hub.forbidden", "", "forbidden");
  const ApiErrorLook outdated = keyed("api-error-outdated", "app.compat.title", "app.compat.needs_update", "outdated");
  if (f.routeMissing) return outdated;
  // A known version explains nothing when the server did not answer, so it counts only for a
  // reached server. The check stands before the message rule: a server that is too old hides the
  // screen's own message.
  if (!f.unreachable && core::isBelowMinimumServerVersion(serverVersion)) return outdated;
  if (!f.unreachable && message) {
    ApiErrorLook s = keyed("api-error-failed", "", "app.polish.failed_hint", "failure");
    s.title = *message;
    return s;
  }
  // Both unreachable cases share a view key. They differ in the title, and only a device that is
  // itself offline gets the hint as body.
  if (f.unreachable && net == types::NetState::offline)
    return keyed("api-error-offline", "app.netstate.offline", "app.polish.failed_hint", "failure");
  return f.unreachable ? keyed("api-error-offline", "app.session.offline", "", "failure")
                       : keyed("api-error-failed", "app.hub.load_failed", "", "failure");
}

ApiErrorViewState::ApiErrorViewState(QObject* parent) : ScreenState(QStringLiteral("ApiErrorView"), parent) {}

ApiErrorViewState::~ApiErrorViewState() { end(); }

// A flag missing from the map reads as false. An empty map with no message and no outdated version
// therefore ends in "app.hub.load_failed".
core::ApiFailure ApiErrorViewState::failureOf(const QVariantMap& m) {
  core::ApiFailure f;
  f.forbidden = m.value(QStringLiteral("forbidden")).toBool();
  f.outdated = m.value(QStringLiteral("outdated")).toBool();
  f.conflict = m.value(QStringLiteral("conflict")).toBool();
  f.unauthorized = m.value(QStringLiteral("unauthorized")).toBool();
  f.unreachable = m.value(QStringLiteral("unreachable")).toBool();
  f.routeMissing = m.value(QStringLiteral("routeMissing")).toBool();
  return f;
}

void ApiErrorViewState::onStart() {
  watch(core::serverVersionProvider, [this](const platform::AsyncValue<std::optional<QString>>& v) {
    // None while loading or after a failure.
    version_ = v.hasValue() ? v.value() : std::nullopt;
    if (isShown()) rebuild();
  });
  // Without a shell net_ keeps its initial online, so an unreachable failure is titled
  // "app.session.offline" and not "app.netstate.offline".
  if (shell::ShellServices* services = shell::shellServices()) {
    core::NetStateController& net = services->netState();
    net_ = net.state();
    connect(&net, &core::NetStateController::stateChanged, this, [this, &net] {
      net_ = net.state();
      rebuild();
    });
  }
  rebuild();
}

void ApiErrorViewState::onChange(const QVariantMap&) { rebuild(); }

void ApiErrorViewState::rebuild() {
  const QVariantMap& config = configuration();
  const QString message = config.value(QStringLiteral("message")).toString();
  const ApiErrorLook next = apiErrorViewFor(message.isEmpty() ? std::nullopt : std::optional<QString>(message),
                                            failureOf(config.value(QStringLiteral("failure")).toMap()), version_, net_);
  // Inputs can change without changing the explanation, for example the network state while the
  // failure is "forbidden"; bindings are then left alone.
  if (next == look_) return;
  look_ = next;
  emit viewChanged();
}

void ApiErrorViewState::signInAgain() {
  AuthController* auth = container().read(authControllerProvider);
  if (!auth) return;
  // QML does not wait for the sign-out: the task is detached, so this method can return before it
  // has finished.
  QCoro::Task<void> out = auth->signOutLocally(AuthException(types::AuthFailureKind::sessionEnded));
  platform::detach(std::move(out), QStringLiteral("[auth] signing out after the session ended"));
}

}  // namespace tarn::auth

TARN_SCREEN_STATE(ApiErrorView) { return new tarn::auth::ApiErrorViewState(); }
