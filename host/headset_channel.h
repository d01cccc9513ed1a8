#pragma once
// The host's headset channel "velk/headset" on Linux: headset and media keys reach desktop
// programs through MPRIS, so "start" offers an MPRIS player on the session bus whose
// play/pause, play and pause each send "button" with "hook" to App; "stop" withdraws it;
// "callActive" shows a playing entry titled with the product name while a call runs, so that
// the desktop routes the headset's button here. The host never sends "mute".

#include "app/platform/channels/channels.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>

namespace tarn::host {

inline constexpr const char* kHeadsetChannel = "velk/headset";
inline constexpr const char* kMprisService = "org.mpris.MediaPlayer2.tarnphone";

class HeadsetRemote : public QObject {
  Q_OBJECT
 public:
  // `button` is called for every media command while started; `productName` titles the entry.
  HeadsetRemote(std::function<void()> button, std::function<QString()> productName, QObject* parent = nullptr);
  ~HeadsetRemote() override;

  bool start();  // false when the session bus or the service name is not available
  void stop();
  void setCallActive(bool active);
  bool started() const { return started_; }

  // What the MPRIS objects show (read by their properties).
  QString playbackStatus() const { return callActive_ ? QStringLiteral("Playing") : QStringLiteral("Stopped"); }
  QVariantMap metadata() const;
  QString identity() const { return productName_(); }
  void press();

 private:
  void announce(const QStringList& changed);

  std::function<void()> button_;
  std::function<QString()> productName_;
  QObject* exported_ = nullptr;  // carries the two MPRIS adaptors while started
  bool started_ = false;
  bool callActive_ = false;
};

// Registers "velk/headset" on the hub; the remote's button calls App through invokeApp.
void registerHeadsetChannel(platform::ChannelHub& hub, std::function<QString()> productName);

}  // namespace tarn::host
