#pragma once
// The ringtone choice over the host's ringtone channel ("com.quorvane.velk/ringtone": get, set
// {id}, preview {id} -> bool, stopPreview), which only a mobile host serves: on this desktop
// host there is no bridge (ringtoneBridgeFor gives none), so the settings hub lists no ringtone
// entry and setRingtone answers false.
//   kRingtoneIds         "system", "classic", "chime", "marimba", "pulse"
//   ringtonePreviewMs    how long a preview plays before it is stopped
//   RingtoneChoice       the chosen id, loaded from the host unless the user chose first
// Threading: event loop only.

#include "app/platform/channels/channels.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::settings {

inline constexpr const char* kRingtoneChannel = "com.quorvane.velk/ringtone";
extern const QStringList kRingtoneIds;

int ringtonePreviewMs(const QString& id);
QString ringtoneTextKey(const QString& id);  // "app.ringtone.tone_" + id

class RingtoneBridge {
 public:
  explicit RingtoneBridge(platform::ChannelHub& hub);
  // The host's current id; anything but one of the five ids reads as "system".
  QCoro::Task<QString> get() const;
  // Throws what the host throws.
  QCoro::Task<void> set(QString id) const;
  // False when the host has no answer, does not implement it or fails.
  QCoro::Task<bool> preview(QString id) const;
  QCoro::Task<void> stopPreview() const;

 private:
  platform::MethodChannel channel_;
};

// None where the host serves no ringtone channel (the desktop host).
std::shared_ptr<RingtoneBridge> ringtoneBridgeFor(platform::ChannelHub& hub);

class RingtoneChoice {
 public:
  explicit RingtoneChoice(std::shared_ptr<RingtoneBridge> bridge) : bridge_(std::move(bridge)) {}
  const QString& id() const { return id_; }
  bool hasBridge() const { return bridge_ != nullptr; }
  // Takes the host's id unless the user chose meanwhile; failures leave the state.
  QCoro::Task<void> load();
  // False without a bridge, for an unknown id, or when the host refuses (the old id comes back).
  QCoro::Task<bool> setRingtone(QString id);

 private:
  std::shared_ptr<RingtoneBridge> bridge_;
  QString id_ = QStringLiteral("system");
  bool chosen_ = false;
};

}  // namespace tarn::settings
