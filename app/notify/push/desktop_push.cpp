/*
 * Carries a push token from the host's channels into one shared MacosPushWake, from which the
 * registration parameters are read later, on demand. The stream listener and the direct question
 * in bootstrap() both parse the host's value with desktopPushTokenFromHost and end in takeToken(),
 * where accept() decides whether a new registration is asked for. The token is held before that
 * request goes out, so the registration can already carry it. The registrar writes and the
 * parameter source reads the same service object, so both have to be given the same shared
 * pointer.
 */
#include "app/notify/push/desktop_push.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtCore/QVariantMap>

namespace tarn::notify {

namespace {

// The pointer is taken by value so that the coroutine's own frame keeps the service alive,
// whatever happens to the source that started it.
QCoro::Task<ContactParams> paramsOf(std::shared_ptr<const MacosPushWake> service) {
  co_return desktopPushContactParams(*service);
}

QCoro::Task<ContactParams> noPushParams() { co_return ContactParams{}; }

}  // namespace

std::optional<DesktopPushToken> desktopPushTokenFromHost(const QVariant& value) {
  if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = value.toMap();
  const QVariant token = map.value(QStringLiteral("token"));
  const QVariant topic = map.value(QStringLiteral("topic"));
  if (token.typeId() != QMetaType::QString || topic.typeId() != QMetaType::QString) return std::nullopt;
  const QVariant sandbox = map.value(QStringLiteral("sandbox"));
  // A missing flag, the number 1 or the text "true" all give sandbox false; none of them rejects
  // the token.
  return DesktopPushToken{token.toString(), topic.toString(), sandbox.typeId() == QMetaType::Bool && sandbox.toBool()};
}

bool MacosPushWake::accept(const DesktopPushToken& token) {
  static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{16,200}")));
  DesktopPushToken next{token.token.trimmed(), token.topic.trimmed(), token.sandbox};
  if (!hex.match(next.token).hasMatch()) return false;
  if (!next.topic.toLower().endsWith(u".mac")) return false;
  // Both checks above come first, so an unusable token never replaces the held one. The comparison
  // is case-sensitive: the same hex digits in another letter case count as a new token.
  if (held_ && held_->token == next.token && held_->topic == next.topic && held_->sandbox == next.sandbox) return false;
  held_ = std::move(next);
  return true;
}

ContactParams MacosPushWake::contactParams() const { return sip::desktopPushContactParams(held_); }

QString MacosPushWake::toString() const {
  types::TextForm form(u"MacosPushWake");
  return (held_ ? form.redacted() : form.add(u"none")).str();
}

ContactParams desktopPushContactParams(const MacosPushWake& service) { return service.contactParams(); }

DesktopPushRegistrar::DesktopPushRegistrar(std::shared_ptr<MacosPushWake> service, Reregister reregister,
                                           platform::ChannelHub& hub)
    : service_(std::move(service)),
      reregister_(std::move(reregister)),
      method_(QString::fromLatin1(kDesktopPushChannel), hub),
      tokens_(QString::fromLatin1(kDesktopPushTokensChannel), hub) {}

QCoro::Task<void> DesktopPushRegistrar::bootstrap() {
  const platform::AliveGuard alive = lifetime_.guard();
  // Listening starts before the question below, so a token the host announces while the reply is
  // under way is not missed. If both bring the same token, accept() refuses the second and only
  // one registration follows. A repeated bootstrap() keeps the subscription and just asks again.
  if (!subscription_.isActive()) {
    platform::ChannelHub::EventListener listener;
    listener.onEvent = [this, alive](const QVariant& event) {
      // The guard is captured by value and tested before `this` is used, as an event may arrive
      // after the registrar is gone.
      if (!alive) return;
      if (auto token = desktopPushTokenFromHost(event))
        platform::detach(takeToken(std::move(*token)), QStringLiteral("[push] desktop push token"));
    };
    listener.onError = [](const platform::ChannelError&) {};  // a host without the stream: no tokens
    subscription_ = tokens_.listen(std::move(listener));
  }
  const QString method = QStringLiteral("token");
  const QVariant noArguments;
  QCoro::Task<platform::Outcome<QVariant>> asking =
      platform::outcomeOf([&] { return method_.invoke(method, noArguments); });
  const platform::Outcome<QVariant> reply = co_await std::move(asking);
  if (!reply) {
    platform::noteHandledFailure("notify.push", "no push token this run", reply.failure());
    co_return;  // no handler or a host error: no token this run
  }
  // The registrar may have been destroyed during the wait. The failure branch above needs no such
  // test because it touches no member.
  if (!alive) co_return;
  if (auto token = desktopPushTokenFromHost(reply.value())) co_await takeToken(std::move(*token));
}

QCoro::Task<void> DesktopPushRegistrar::takeToken(DesktopPushToken token) {
  // accept() has to stand first: with an empty `reregister_` the token is still held for whoever
  // reads the parameters later.
  if (!service_->accept(token) || !reregister_) co_return;
  const Reregister step = reregister_;  // the registrar may go while the engine registers
  // The held token stays; the engine's next registration carries it.
  QCoro::Task<bool> registering =
      platform::stepOrNote(step, "push", "registering again with the new push token failed");
  co_await std::move(registering);
}

const platform::Provider<std::shared_ptr<PushService>> pushServiceProvider(QStringLiteral("pushServiceProvider"),
                                                                           [](platform::Ref&) {
                                                                             return std::make_shared<PushService>();
                                                                           });

const platform::Provider<PushParameterSource> pushParameterSourceProvider(QStringLiteral("pushParameterSourceProvider"),
                                                                          [](platform::Ref&) -> PushParameterSource {
                                                                            return noPushParams;
                                                                          });

PushParameterSource desktopPushParameterSource(std::shared_ptr<const MacosPushWake> service) {
  // The source captures the service, not its parameters, so a token accepted after the source was
  // made shows up in the next answer.
  return [service] { return paramsOf(service); };
}

std::vector<platform::Override> desktopPushOverrides(const std::shared_ptr<MacosPushWake>& service) {
  // Both overrides get the same instance; with two, one reader would miss the tokens the other
  // sees.
  return {pushServiceProvider.overrideWithValue(service),
          pushParameterSourceProvider.overrideWithValue(desktopPushParameterSource(service))};
}

}  // namespace tarn::notify
