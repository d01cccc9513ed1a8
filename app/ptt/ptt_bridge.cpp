/*
 * Translates between typed push-to-talk calls and the untyped values of the host's channels.
 * Outgoing methods go through `call`, which turns a channel failure into an invalid QVariant, and
 * the wrappers that return something check the reply's type, so a failure comes out as false or
 * none. Incoming events take the other way: `listen` passes each value through `decodeHostEvent`
 * and hands on those that decode.
 */
#include "app/ptt/ptt_bridge.h"

#include <QtCore/QDebug>

namespace tarn::ptt {
namespace {

// Checks the type before the value because `toBool` converts: the number 1 or the text "true"
// would pass it, but counts as false here, as does a missing key.
bool isTrue(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QLatin1String(key));
  return v.typeId() == QMetaType::Bool && v.toBool();
}

// An empty string is treated like a missing one, so events that need a channel id are rejected in
// both cases.
std::optional<QString> nonEmptyString(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QLatin1String(key));
  if (v.typeId() != QMetaType::QString || v.toString().isEmpty()) return std::nullopt;
  return v.toString();
}

// The position in the list is cast to the enum, so the names must stay in the order of
// `PttKeySource`: "volume" is at 2 and gives `PttKeySource::volume`. An unknown name or a value
// that is no string gives `hardware`.
PttKeySource keySourceOf(const QVariant& v) {
  static const QStringList names{"hardware", "headset", "volume", "notification", "desktop", "watch"};
  const qsizetype at = v.typeId() == QMetaType::QString ? names.indexOf(v.toString()) : -1;
  return at < 0 ? PttKeySource::hardware : static_cast<PttKeySource>(at);
}

const char* toneName(PttTone t) {
  switch (t) {
    case PttTone::granted:
      return "granted";
    case PttTone::busy:
      return "busy";
    case PttTone::end:
      return "end";
  }
  // Reached only by a value outside the enumerators; the switch has no default, which lets
  // compilers warn when a new tone lacks a case.
  return "end";
}

}  // namespace

std::optional<PttHostEvent> decodeHostEvent(const QVariant& event) {
  if (event.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap m = event.toMap();
  // A missing type gives an empty string, which matches no branch and ends at the final `nullopt`.
  const QString type = m.value(QStringLiteral("type")).toString();
  if (type == u"packet") {
    const QVariant opus = m.value(QStringLiteral("opus"));
    if (opus.typeId() != QMetaType::QByteArray || opus.toByteArray().isEmpty()) return std::nullopt;
    return PttHostPacket{opus.toByteArray()};
  }
  if (type == u"captureFailed") {
    const QVariant reason = m.value(QStringLiteral("reason"));
    // A missing reason does not discard the event: the failure itself matters to the listener, so
    // it goes on with "device" as its reason.
    return PttHostCaptureFailed{reason.typeId() == QMetaType::QString ? reason.toString() : QStringLiteral("device")};
  }
  // Without a proper boolean in "down" the event reads as a release, not as a press.
  if (type == u"key") return PttHostKey{keySourceOf(m.value(QStringLiteral("source"))), isTrue(m, "down")};
  if (type == u"wake") {
    const auto id = nonEmptyString(m, "channelId");
    if (!id) return std::nullopt;
    return PttHostWake{*id};
  }
  if (type == u"join") {
    const auto id = nonEmptyString(m, "channelId");
    if (!id) return std::nullopt;
    return PttHostJoin{*id, isTrue(m, "open")};
  }
  if (type == u"leave") return PttHostLeave{};
  if (type == u"transmit") {
    const auto id = nonEmptyString(m, "channelId");
    if (!id) return std::nullopt;
    return PttHostTransmit{*id, isTrue(m, "active")};
  }
  if (type == u"token") return PttHostToken{};
  return std::nullopt;
}

PttNativeBridge::PttNativeBridge(platform::ChannelHub& hub) : hub_(&hub) {}

// The parameters are taken by value so that they live in the coroutine's frame; references to a
// caller's temporaries could dangle once the call suspends.
QCoro::Task<QVariant> PttNativeBridge::call(QString method, QVariant args) {
  try {
    co_return co_await hub_->invoke(QLatin1String(kPttMethodChannel), method, args);
  } catch (const platform::ChannelNotImplemented&) {
    co_return QVariant();
  } catch (const platform::ChannelError& e) {
    qInfo().noquote() << QStringLiteral("[ptt] %1 failed: %2").arg(method, e.code());
    co_return QVariant();
  }
}

QCoro::Task<bool> PttNativeBridge::capabilities() {
  const QVariant reply = co_await call(QLatin1String("capabilities"));
  // After a failed call the reply is invalid, not a map, so the host counts as having no audio.
  co_return reply.typeId() == QMetaType::QVariantMap&& isTrue(reply.toMap(), "audio");
}

QCoro::Task<bool> PttNativeBridge::startCapture() {
  const QVariant reply = co_await call(QLatin1String("startCapture"));
  // Only a boolean true from the host means that capture started; no reply, an error or another
  // type reads as false.
  co_return reply.typeId() == QMetaType::Bool&& reply.toBool();
}

QCoro::Task<void> PttNativeBridge::stopCapture() { co_await call(QLatin1String("stopCapture")); }
QCoro::Task<void> PttNativeBridge::play(QByteArray packet) { co_await call(QLatin1String("play"), packet); }
QCoro::Task<void> PttNativeBridge::endPlayback() { co_await call(QLatin1String("endPlayback")); }
QCoro::Task<void> PttNativeBridge::tone(PttTone tone) {
  co_await call(QLatin1String("tone"), QString::fromLatin1(toneName(tone)));
}
QCoro::Task<void> PttNativeBridge::speaker(QString displayName) {
  co_await call(QLatin1String("speaker"), displayName);
}
QCoro::Task<void> PttNativeBridge::join(QString channelId, QString name) {
  QVariantMap args;
  args.insert(QLatin1String("channelId"), channelId);
  args.insert(QLatin1String("name"), name);
  co_await call(QLatin1String("join"), args);
}
QCoro::Task<std::optional<QString>> PttNativeBridge::joined() {
  const QVariant reply = co_await call(QLatin1String("joined"));
  // An empty id from the host means the same as no reply: no channel is joined.
  if (reply.typeId() != QMetaType::QString || reply.toString().isEmpty()) co_return std::nullopt;
  co_return reply.toString();
}
QCoro::Task<void> PttNativeBridge::service(QVariantMap panel) { co_await call(QLatin1String("service"), panel); }
QCoro::Task<void> PttNativeBridge::stopService() { co_await call(QLatin1String("stopService")); }
QCoro::Task<void> PttNativeBridge::keys(QVariantMap keys) { co_await call(QLatin1String("keys"), keys); }

platform::Subscription PttNativeBridge::listen(std::function<void(const PttHostEvent&)> onEvent) {
  platform::ChannelHub::EventListener listener;
  // The callback is moved into the listener because it is called long after `listen` has returned.
  listener.onEvent = [onEvent = std::move(onEvent)](const QVariant& v) {
    if (auto e = decodeHostEvent(v)) onEvent(*e);
  };
  listener.onError = [](const platform::ChannelError&) {};  // a host without the channel sends nothing
  return hub_->listen(QLatin1String(kPttEventChannel), std::move(listener));
}

}  // namespace tarn::ptt
