// The service's values: the state, the audio socket, the talk-key tracker and the names printed.
#include "app/ptt/ptt_service.h"

#include "app/platform/async/detach.h"
#include "app/platform/ws/websocket.h"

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

PttAudioConnection::PttAudioConnection(std::unique_ptr<platform::WebSocketConnection> socket,
                                       std::optional<QString> accessToken)
    : socket_(std::move(socket)) {
  if (accessToken) {
    accessToken_ = types::SecretText(*accessToken);
    socket_->sendText(pttAuthFrame(*accessToken));
  }
}

PttAudioConnection::~PttAudioConnection() = default;

void PttAudioConnection::sendText(const QString& text) {
  if (!closed_) socket_->sendText(text);
}
void PttAudioConnection::sendBinary(const QByteArray& bytes) {
  if (!closed_) socket_->sendBinary(bytes);
}
void PttAudioConnection::close() {
  if (std::exchange(closed_, true)) return;
  platform::detach(socket_->close(1000, {}, Millis(2000)), QStringLiteral("ptt: closing the audio socket"));
}
QString PttAudioConnection::toString() const {
  return QStringLiteral("PttAudioConnection(accessToken: %1, closed: %2)")
      .arg(accessToken_ ? accessToken_->toString() : QStringLiteral("none"), closed_ ? u"true" : u"false");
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
