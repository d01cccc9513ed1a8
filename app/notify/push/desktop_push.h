#pragma once
// Desktop push: the host's device token reaches the SIP registration.
//   MacosPushWake                the desktop's push service: holds the last accepted
//                                DesktopPushToken and gives every SIP line its Contact push
//                                parameters (desktopPushContactParams)
//   DesktopPushRegistrar         learns the token from the host (method "token" on
//                                "velk/desktop_push", events on "velk/desktop_push/tokens") and
//                                asks for a new registration when an accepted token differs
//   pushServiceProvider,         what the call engine reads; the start sequence overrides both
//   pushParameterSourceProvider  with the desktop push service (desktopPushOverrides)
// The held token lives in memory only; every start asks the host again. The Linux host has no
// push entitlement: "token" answers none, the lines register without push parameters and
// nothing is shown to the user. The token is a secret: it is never logged or printed.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/async/subscription.h"
#include "app/platform/channels/channels.h"
#include "app/platform/state/provider.h"
#include "app/sip/ua/push_params.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarn::notify {

inline constexpr const char* kDesktopPushChannel = "velk/desktop_push";
inline constexpr const char* kDesktopPushTokensChannel = "velk/desktop_push/tokens";

using DesktopPushToken = sip::DesktopPushToken;
using sip::ContactParams;

// From the host's token map: "token" and "topic" must be texts; "sandbox" is true only for the
// boolean true. Anything else gives none.
std::optional<DesktopPushToken> desktopPushTokenFromHost(const QVariant& value);

// The push service the call engine reads. This default one is stateless and has no push support.
class PushService {
 public:
  virtual ~PushService() = default;
  virtual ContactParams contactParams() const { return {}; }
};

class MacosPushWake final : public PushService {
 public:
  // True when the token is usable (after trimming ^[0-9a-fA-F]{16,200}$, a topic ending in
  // ".mac" in any case) and differs from the held one in token, topic or sandbox flag; it is
  // then held, token and topic trimmed.
  bool accept(const DesktopPushToken& token);
  const std::optional<DesktopPushToken>& heldToken() const { return held_; }
  // Empty without a token; else pn-provider, pn-param, pn-prid, velk-apns-env in that order.
  ContactParams contactParams() const override;
  QString toString() const;  // "MacosPushWake(<redacted>)", "MacosPushWake(none)"

 private:
  std::optional<DesktopPushToken> held_;
};

// The desktop push source's parameters: those of the service's held token.
ContactParams desktopPushContactParams(const MacosPushWake& service);

class DesktopPushRegistrar {
 public:
  // Asks the call engine to register again; its failures are ignored. Empty: nothing to ask.
  using Reregister = std::function<QCoro::Task<void>()>;

  DesktopPushRegistrar(std::shared_ptr<MacosPushWake> service, Reregister reregister,
                       platform::ChannelHub& hub = platform::ChannelHub::instance());
  DesktopPushRegistrar(const DesktopPushRegistrar&) = delete;
  DesktopPushRegistrar& operator=(const DesktopPushRegistrar&) = delete;

  // Subscribes to the host's token stream once (kept for the registrar's life), then asks the
  // host for the current token. Never throws: a host without the channels leaves no token.
  QCoro::Task<void> bootstrap();
  // One token: held when accepted, then one re-registration.
  QCoro::Task<void> takeToken(DesktopPushToken token);

  bool subscribed() const { return subscription_.isActive(); }
  const MacosPushWake& service() const { return *service_; }

 private:
  std::shared_ptr<MacosPushWake> service_;
  Reregister reregister_;
  platform::MethodChannel method_;
  platform::EventChannel tokens_;
  platform::Subscription subscription_;
  platform::Lifetime lifetime_;
};

// What the call engine asks before every start and registration attempt.
using PushParameterSource = std::function<QCoro::Task<ContactParams>()>;

// Default: the shared code's stateless push service without push support.
extern const platform::Provider<std::shared_ptr<PushService>> pushServiceProvider;
// Default: a source with no push support (an empty map).
extern const platform::Provider<PushParameterSource> pushParameterSourceProvider;

// The source that answers desktopPushContactParams of the service at the time of asking.
PushParameterSource desktopPushParameterSource(std::shared_ptr<const MacosPushWake> service);
// The start sequence's overrides: the push service and the desktop push source.
std::vector<platform::Override> desktopPushOverrides(const std::shared_ptr<MacosPushWake>& service);

}  // namespace tarn::notify
