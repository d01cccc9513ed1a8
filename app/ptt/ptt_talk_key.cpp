/*
 * Follows the service's state and holds the global hot key while a channel is joined. Registering
 * is asynchronous, so each join or leave raises a generation number, by which bind sees on its
 * return whether its registration is still wanted. Presses go straight from the host's callback to
 * the talk floor.
 */
#include "app/ptt/ptt_talk_key.h"

#include "app/platform/async/detach.h"
#include "app/platform/channels/global_hot_keys.h"
#include "app/ptt/ptt_service.h"

#include <QtCore/QPointer>

namespace tarn::ptt {

std::optional<QString> pttDesktopHotKey(types::PttDesktopKey key) {
  switch (key) {
    case types::PttDesktopKey::off:
      return std::nullopt;
    case types::PttDesktopKey::ctrlShiftSpace:
      return QStringLiteral("ctrl+shift+space");
    case types::PttDesktopKey::f8:
      return QStringLiteral("f8");
    case types::PttDesktopKey::f9:
      return QStringLiteral("f9");
    case types::PttDesktopKey::ctrlAltT:
      return QStringLiteral("ctrl+alt+t");
  }
  return std::nullopt;
}

PttDesktopKeyBinder::PttDesktopKeyBinder(std::shared_ptr<PttService> service, platform::GlobalHotKeys& keys,
                                         types::PttDesktopKey key)
    : service_(std::move(service)), keys_(keys), key_(key) {
  connection_ = QObject::connect(service_.get(), &PttService::stateChanged, this, [this] { follow(); });
  follow();
}

PttDesktopKeyBinder::~PttDesktopKeyBinder() {
  QObject::disconnect(connection_);
  if (registered_)
    platform::detach(keys_.unregisterKey(QString::fromLatin1(kTalkHotKeyId)), QStringLiteral("[ptt] talk key"));
}

void PttDesktopKeyBinder::follow() {
  const bool joined = service_->state().channelId.has_value();
  // stateChanged also comes for other changes; only a join or a leave goes on from here.
  if (joined == joined_) return;
  joined_ = joined;
  ++generation_;
  if (joined) {
    if (const std::optional<QString> keys = pttDesktopHotKey(key_))
      platform::detach(bind(*keys), QStringLiteral("[ptt] talk key"));
  } else if (registered_) {
    registered_ = false;
    platform::detach(keys_.unregisterKey(QString::fromLatin1(kTalkHotKeyId)), QStringLiteral("[ptt] talk key"));
  }
}

QCoro::Task<void> PttDesktopKeyBinder::bind(QString keys) {
  QPointer<PttDesktopKeyBinder> self(this);
  const int generation = generation_;
  // Held weakly, so the callback kept by the host does not keep the service alive. The locals here
  // replace members that may be gone after the wait.
  std::weak_ptr<PttService> service = service_;
  platform::GlobalHotKeys& hotKeys = keys_;
  const QString id = QString::fromLatin1(kTalkHotKeyId);
  try {
    platform::GlobalHotKeys::Pressed pressed = [service](bool down) {
      if (auto s = service.lock()) s->floor().onKey(down);
    };
    QCoro::Task<void> registering = hotKeys.registerKey(id, keys, std::move(pressed));
    co_await std::move(registering);
  } catch (...) {
    qInfo().noquote() << "[ptt] talk key not registered:" << platform::describeError(std::current_exception());
    co_return;
  }
  // A join makes the generation 1 and a leave 2: a bind that began at 1 then skips this and
  // unregisters the key.
  if (self && self->generation_ == generation) {
    self->registered_ = true;
    co_return;
  }
  // Left (or gone) while the host registered it: give it up again.
  QCoro::Task<void> releasing = hotKeys.unregisterKey(id);
  co_await std::move(releasing);
}

}  // namespace tarn::ptt
