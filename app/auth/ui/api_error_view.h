#pragma once
// ApiErrorView: what a list or detail screen shows in place of its content after a failed load.
// apiErrorViewFor picks, from the failure, the one most useful explanation (first rule wins):
// the session ended (sign in again), forbidden, the server is too old (a missing route, or a
// known version below the minimum while the server was reached), the screen's own message
// (server reached), offline (unreachable while the device is offline), else load failed or
// unreachable. ApiErrorViewState ("ApiErrorView") follows the server's version and the network
// state so the view changes with them, and signs the account out locally for the sign-in button.
// Threading: event loop only.

#include "app/core/http/api_failure.h"
#include "app/platform/screens/screen_state.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QString>

#include <optional>

namespace tarn::auth {

struct ApiErrorLook {
  QString viewKey;      // "api-error-session-ended", "-forbidden", "-outdated", "-failed", "-offline"
  QString titleKey;     // "" when the title is the screen's own message
  QString title;        // that message
  QString bodyKey;      // "" none
  QString icon;         // "session", "forbidden", "outdated" or "failure"
  bool signIn = false;  // the sign-in button in place of retry
  bool operator==(const ApiErrorLook&) const = default;
};

ApiErrorLook apiErrorViewFor(const std::optional<QString>& message, const core::ApiFailure& failure,
                             const std::optional<QString>& serverVersion, types::NetState net);

class ApiErrorViewState : public platform::ScreenState {
  Q_OBJECT
  // Configuration: message (text, "" none) and failure (a map of the ApiFailure flags:
  // forbidden, outdated, conflict, unauthorized, unreachable, routeMissing).
  Q_PROPERTY(QString viewKey READ viewKey NOTIFY viewChanged)
  Q_PROPERTY(QString titleKey READ titleKey NOTIFY viewChanged)
  Q_PROPERTY(QString title READ title NOTIFY viewChanged)
  Q_PROPERTY(QString bodyKey READ bodyKey NOTIFY viewChanged)
  Q_PROPERTY(QString icon READ icon NOTIFY viewChanged)
  Q_PROPERTY(bool signIn READ signIn NOTIFY viewChanged)

 public:
  explicit ApiErrorViewState(QObject* parent = nullptr);
  ~ApiErrorViewState() override;

  QString viewKey() const { return look_.viewKey; }
  QString titleKey() const { return look_.titleKey; }
  QString title() const { return look_.title; }
  QString bodyKey() const { return look_.bodyKey; }
  QString icon() const { return look_.icon; }
  bool signIn() const { return look_.signIn; }
  const ApiErrorLook& look() const { return look_; }

  // Signs the account out here with the session-ended failure; the router then shows sign-in.
  Q_INVOKABLE void signInAgain();

  static core::ApiFailure failureOf(const QVariantMap& flags);

 signals:
  void viewChanged();

 protected:
  void onStart() override;
  void onChange(const QVariantMap& previous) override;

 private:
  void rebuild();
  std::optional<QString> version_;
  types::NetState net_ = types::NetState::online;
  ApiErrorLook look_;
};

}  // namespace tarn::auth
