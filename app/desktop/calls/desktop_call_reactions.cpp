#include "app/desktop/calls/desktop_call_reactions.h"

#include "app/call/phone/phone_controller.h"
#include "app/call/phone/phone_state.h"
#include "app/call/public/call_links.h"
#include "app/core/history/recents_providers.h"
#include "app/core/support/transport_rules.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QDebug>
#include <QtCore/QVariantMap>

namespace tarn::desktop {

using call::CallDirection;
using call::CallInfo;
using call::CallState;
using call::phoneControllerProvider;
using call::PhoneState;

namespace {

QCoro::Task<void> askHost(QString channel, QString method, QVariant args, QString what) {
  const QByteArray failed = (what + QStringLiteral(" failed")).toUtf8();
  QCoro::Task<bool> asking = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QVariant> sent = platform::MethodChannel(channel).invoke(method, args);
        co_await std::move(sent);
      },
      "desktop", failed.constData());
  co_await std::move(asking);
}

QCoro::Task<void> answerCall(platform::ProviderContainer* c, QString callId) {
  QCoro::Task<bool> answering = platform::stepOrNote(
      [&] { return c->readNotifier(phoneControllerProvider).actions().answer(std::move(callId), false); }, "desktop",
      "automatic answer failed");
  co_await std::move(answering);
}

}  // namespace

DesktopCallHost hostDesktopCallHost() {
  DesktopCallHost host;
  host.bringToFront = [] {
    platform::detach(askHost(QString::fromLatin1(kWindowManagerChannel), QStringLiteral("focus"), QVariant(),
                             QStringLiteral("focus on incoming call")),
                     QStringLiteral("[desktop] focus"));
  };
  host.openUrl = [](const QUrl& url) {
    const QVariantMap args{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}};
    platform::detach(askHost(QString::fromLatin1(kUrlLauncherChannel), QStringLiteral("launch"), args,
                             QStringLiteral("opening the call's page")),
                     QStringLiteral("[desktop] call page"));
  };
  return host;
}

DesktopCallReactions::DesktopCallReactions(Prefs prefs, Answer answer, DesktopCallHost host)
    : prefs_(std::move(prefs)), answer_(std::move(answer)), host_(std::move(host)) {}

void DesktopCallReactions::onPhoneState(const PhoneState& next) {
  const DesktopPrefs prefs = prefs_ ? prefs_() : DesktopPrefs{};
  QSet<QString> listed;
  for (const CallInfo& c : next.calls) {
    listed.insert(c.id);
    const bool ringing = c.direction == CallDirection::incoming && c.state == CallState::incoming;
    if (ringing && !ringingSeen_.contains(c.id)) {
      ringingSeen_.insert(c.id);
      bool otherBusy = false;
      for (const CallInfo& o : next.calls)
        if (o.id != c.id && o.state != CallState::incoming) otherBusy = true;
      const bool wanted = prefs.autoAnswer || (prefs.intercomAutoAnswer && c.autoAnswer);
      if (wanted && !otherBusy) {
        if (answer_) answer_(c.id);
      } else if (prefs.focusOnIncoming && host_.bringToFront) {
        host_.bringToFront();
      }
    }
    const bool connected = c.state == CallState::active || c.state == CallState::connecting;
    if (connected && !connectedSeen_.contains(c.id)) {
      connectedSeen_.insert(c.id);
      openCallPage(prefs, c);
    }
  }
  ringingSeen_.intersect(listed);
  connectedSeen_.intersect(listed);
}

void DesktopCallReactions::openCallPage(const DesktopPrefs& prefs, const CallInfo& call) {
  const std::optional<QUrl> url =
      call::buildCrmLink(prefs.externalUrl, call.remoteName.value_or(QString()), call.remoteNumber);
  if (!url || !host_.openUrl) return;
  // The caller's number goes into the address: never over plain http to another computer.
  if (!core::isSecureOrLoopback(*url)) {
    qInfo().noquote() << "[desktop] call page not opened: not https";
    return;
  }
  host_.openUrl(*url);
}

const platform::Provider<DesktopCallHost> desktopCallHostProvider(QStringLiteral("desktopCallHostProvider"),
                                                                  [](platform::Ref&) { return hostDesktopCallHost(); });

const platform::Provider<std::shared_ptr<DesktopCallReactions>> desktopCallReactionsProvider(
    QStringLiteral("desktopCallReactionsProvider"), [](platform::Ref& ref) {
      platform::ProviderContainer* c = &ref.container();
      std::shared_ptr<DesktopExtras> extras = ref.read(desktopExtrasProvider);
      auto reactions = std::make_shared<DesktopCallReactions>(
          [extras] { return extras ? extras->prefs() : DesktopPrefs{}; },
          [c](const QString& callId) {
            platform::detach(answerCall(c, callId), QStringLiteral("[desktop] automatic answer"));
          },
          ref.read(desktopCallHostProvider));
      ref.listen(phoneControllerProvider, [reactions](const PhoneState& next) { reactions->onPhoneState(next); });
      return reactions;
    });

}  // namespace tarn::desktop
