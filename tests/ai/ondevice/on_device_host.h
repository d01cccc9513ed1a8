#pragma once
// What the window tests of on-device AI share: the server's caption options with on-device AI
// allowed or not (the server's own AI off), and a guard that takes the test's model host away.
#include "app/platform/channels/channels.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

namespace tarn::test {

inline const QString kOnDeviceChannel = QStringLiteral("com.quorvane.velk/ondevice_ai");

// The stand-in's "captions.options" state.
inline QJsonObject onDeviceCaptionOptions(bool allowed) {
  return QJsonObject{
      {"on_device", false}, {"on_device_ai", allowed},  {"save_transcript", true},     {"server", true},
      {"server_ai", false}, {"language", QJsonValue()}, {"my_language", QJsonValue()}, {"private_mode", false}};
}

// Clears the model host's handler when the test ends.
struct OnDeviceHostReset {
  ~OnDeviceHostReset() { platform::ChannelHub::instance().setMethodHandler(kOnDeviceChannel, {}); }
};

}  // namespace tarn::test
