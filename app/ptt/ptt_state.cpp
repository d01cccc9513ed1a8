// The service's values: the state, the talk-key tracker and the names printed.
#include "app/ptt/ptt_service.h"

#include <utility>

namespace tarn::ptt {
namespace {

using platform::Millis;

constexpr Millis kHoldThreshold{400};

}  // namespace

const PttChannelInfo* PttState::currentChannel() const {
  if (!channelId) return nullptr;
  for (const PttChannelInfo& c : channels)
    if (c.id == *channelId) return &c;
  return nullptr;
}

bool PttState::isOwnTransmission() const {
  return current && current->userId && ownUserId && *current->userId == *ownUserId;
}

PttKeyTracker::Action PttKeyTracker::down(bool talking, Millis now) {
  if (down_) return Action::none;  // auto-repeat
  down_ = true;
  if (!latched_ && !talking) {
    pressedAt_ = now;
    return Action::talk;
  }
  latched_ = false;
  pressedAt_.reset();
  return Action::release;
}

PttKeyTracker::Action PttKeyTracker::up(Millis now) {
  if (!down_) return Action::none;
  down_ = false;
  const std::optional<Millis> pressed = std::exchange(pressedAt_, std::nullopt);
  if (!pressed) return Action::none;
  if (now - *pressed >= kHoldThreshold) return Action::release;
  latched_ = true;
  return Action::none;
}

QString toString(PttLinkStatus s) {
  static const char* names[] = {"off", "connecting", "ready", "failed"};
  return QStringLiteral("PttLinkStatus.") + QLatin1String(names[int(s)]);
}
QString toString(PttTalk t) {
  static const char* names[] = {"idle", "requesting", "talking"};
  return QStringLiteral("PttTalk.") + QLatin1String(names[int(t)]);
}
QString toString(PttNotice n) {
  static const char* names[] = {"busy",          "otherDevice", "preempted",  "timeout", "micPermission",
                                "micBackground", "micDevice",   "notAllowed", "failed"};
  return QStringLiteral("PttNotice.") + QLatin1String(names[int(n)]);
}

}  // namespace tarn::ptt
