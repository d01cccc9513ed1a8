#pragma once
// PttNativeBridge: App's side of the host's push-to-talk channels ("com.quorvane.velk/ptt" and
// "com.quorvane.velk/ptt/events"). No call raises for a host that lacks the channel or a method
// (the value reads as none); a host error is logged as "[ptt] <method> failed: <code>" and reads
// as none. Host events are decoded into PttHostEvent; what cannot be decoded is dropped.
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

namespace tarn::ptt {

inline constexpr const char* kPttMethodChannel = "com.quorvane.velk/ptt";
inline constexpr const char* kPttEventChannel = "com.quorvane.velk/ptt/events";

enum class PttKeySource { hardware, headset, volume, notification, desktop, watch };
enum class PttTone { granted, busy, end };

struct PttHostPacket {
  QByteArray bytes;
};
struct PttHostCaptureFailed {
  QString reason;
};
struct PttHostKey {
  PttKeySource source = PttKeySource::hardware;
  bool down = false;
};
struct PttHostWake {
  QString channelId;
};
struct PttHostJoin {
  QString channelId;
  bool open = false;
};
struct PttHostLeave {};
struct PttHostTransmit {
  QString channelId;
  bool active = false;
};
struct PttHostToken {};
using PttHostEvent = std::variant<PttHostPacket, PttHostCaptureFailed, PttHostKey, PttHostWake, PttHostJoin,
                                  PttHostLeave, PttHostTransmit, PttHostToken>;

std::optional<PttHostEvent> decodeHostEvent(const QVariant& event);

class PttNativeBridge {
 public:
  explicit PttNativeBridge(platform::ChannelHub& hub = platform::ChannelHub::instance());

  QCoro::Task<bool> capabilities();
  QCoro::Task<bool> startCapture();
  QCoro::Task<void> stopCapture();
  QCoro::Task<void> play(QByteArray packet);
  QCoro::Task<void> endPlayback();
  QCoro::Task<void> tone(PttTone tone);
  QCoro::Task<void> speaker(QString displayName);
  QCoro::Task<void> join(QString channelId, QString name);
  QCoro::Task<std::optional<QString>> joined();
  QCoro::Task<void> service(QVariantMap panel);
  QCoro::Task<void> stopService();
  // The key choices ({headset, volumeKey, hardware}); the desktop host takes them without effect.
  QCoro::Task<void> keys(QVariantMap keys);

  [[nodiscard]] platform::Subscription listen(std::function<void(const PttHostEvent&)> onEvent);

 private:
  QCoro::Task<QVariant> call(QString method, QVariant args = {});
  platform::ChannelHub* hub_;
};

}  // namespace tarn::ptt
