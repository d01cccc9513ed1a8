/*
 * Talks to the host's ringtone channel and keeps the chosen id. RingtoneBridge checks the type of
 * what the host replies, and RingtoneChoice sits on top, changing its id before the host confirms
 * and undoing that on failure.
 */
#include "app/settings/ringtone/ringtone_choice.h"

#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QVariantMap>

namespace tarn::settings {

const QStringList kRingtoneIds = {QStringLiteral("system"), QStringLiteral("classic"), QStringLiteral("chime"),
                                  QStringLiteral("marimba"), QStringLiteral("pulse")};

int ringtonePreviewMs(const QString& id) {
  if (id == u"classic" || id == u"marimba") return 3000;
  if (id == u"chime") return 3600;
  if (id == u"pulse") return 2400;
  // Covers "system" and also any id not listed above.
  return 8000;
}

QString ringtoneTextKey(const QString& id) { return QStringLiteral("app.ringtone.tone_") + id; }

RingtoneBridge::RingtoneBridge(platform::ChannelHub& hub) : channel_(QString::fromLatin1(kRingtoneChannel), hub) {}

QCoro::Task<QString> RingtoneBridge::get() const {
  QCoro::Task<QVariant> asking = channel_.invoke(QStringLiteral("get"));
  const QVariant reply = co_await std::move(asking);
  const QString id = reply.typeId() == QMetaType::QString ? reply.toString() : QString();
  // A reply that is not a string has become an empty id by now, which is not in the list and so
  // also gives "system".
  co_return kRingtoneIds.contains(id) ? id : QStringLiteral("system");
}

QCoro::Task<void> RingtoneBridge::set(QString id) const {
  QCoro::Task<QVariant> setting = channel_.invoke(QStringLiteral("set"), QVariantMap{{QStringLiteral("id"), id}});
  co_await std::move(setting);
}

QCoro::Task<bool> RingtoneBridge::preview(QString id) const {
  try {
    QCoro::Task<QVariant> playing = channel_.invoke(QStringLiteral("preview"), QVariantMap{{QStringLiteral("id"), id}});
    const QVariant reply = co_await std::move(playing);
    // Only a real boolean true counts as started; an empty reply or a number gives false.
    co_return reply.typeId() == QMetaType::Bool&& reply.toBool();
  } catch (const platform::ChannelError& e) {
    qInfo().noquote() << "[settings] ringtone preview not started:" << e.what();
  }
  co_return false;
}

QCoro::Task<void> RingtoneBridge::stopPreview() const {
  try {
    QCoro::Task<QVariant> stopping = channel_.invoke(QStringLiteral("stopPreview"));
    co_await std::move(stopping);
  } catch (const platform::ChannelError&) {
    // Nothing was playing that this app could stop.
  }
}

std::shared_ptr<RingtoneBridge> ringtoneBridgeFor(platform::ChannelHub& hub) {
  // The handler is looked up once, at this call; a null result does not change if a handler is
  // registered later.
  if (!hub.hasMethodHandler(QString::fromLatin1(kRingtoneChannel))) return nullptr;
  return std::make_shared<RingtoneBridge>(hub);
}

QCoro::Task<void> RingtoneChoice::load() {
  if (!bridge_) co_return;
  // The local copy keeps the bridge alive while the coroutine is suspended.
  std::shared_ptr<RingtoneBridge> bridge = bridge_;
  QCoro::Task<bool> reading = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QString> asking = bridge->get();
        const QString id = co_await std::move(asking);
        // Tested after the await, so a choice made during the read wins: if the user picks "pulse"
        // and the host then answers "chime", the id stays "pulse".
        if (!chosen_) id_ = id;
      },
      "settings", "ringtone not read");
  co_await std::move(reading);
}

QCoro::Task<bool> RingtoneChoice::setRingtone(QString id) {
  // An unknown id stops here, before chosen_ or id_ change and before the host is called.
  if (!bridge_ || !kRingtoneIds.contains(id)) co_return false;
  std::shared_ptr<RingtoneBridge> bridge = bridge_;
  const QString old = id_;
  chosen_ = true;
  id_ = id;
  QCoro::Task<bool> setting = platform::stepOrNote([&] { return bridge->set(id); }, "settings", "ringtone not set");
  if (co_await std::move(setting)) co_return true;
  // With "classic" chosen and "marimba" refused, id() gives "marimba" during the call and
  // "classic" again afterwards.
  id_ = old;
  co_return false;
}

}  // namespace tarn::settings
