#pragma once
// The user's microphone, speaker and camera choice with the audio processing flags, kept as one
// JSON text in the secure store; device lists and the device choice rule; the basic call-audio
// route controller of the desktop (which has no output-device route source).

#include "app/platform/media/media_engine.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tarn::core {
class SecureStore;
}

namespace tarn::call {

using types::AudioRoute;

struct AudioProcessing {
  bool echoCancellation = true;
  bool noiseSuppression = true;
  bool autoGainControl = true;
  bool operator==(const AudioProcessing&) const = default;
};

struct AudioSettings {
  QString inputId, inputLabel, outputId, outputLabel, cameraId, cameraLabel;
  AudioProcessing processing;

  struct Change {
    std::optional<QString> inputId, inputLabel, outputId, outputLabel, cameraId, cameraLabel;
  };
  AudioSettings copyWith(const Change& c) const;
  QJsonObject toJson() const;
  static AudioSettings fromJson(const std::optional<QString>& text);  // defaults on anything unreadable
  bool operator==(const AudioSettings&) const = default;
};

inline constexpr QLatin1String kAudioSettingsKey("velk.audio_settings");

// The settings under kAudioSettingsKey of the device-wide secure store (no account prefix).
// load() gives the defaults when the store cannot be read; save() throws what the store throws.
class AudioSettingsStore {
 public:
  explicit AudioSettingsStore(core::SecureStore& store) : store_(&store) {}
  QCoro::Task<AudioSettings> load() const;
  QCoro::Task<void> save(AudioSettings settings) const;

 private:
  core::SecureStore* store_;
};

// The store over the device-wide secure store of the run; none when the run has no accounts
// services (a container without them, as in tests): readers then use the defaults.
extern const platform::Provider<std::shared_ptr<AudioSettingsStore>> audioSettingsStoreProvider;

struct MediaDevice {
  QString id, label;
  bool operator==(const MediaDevice&) const = default;
};

struct MediaDeviceLists {
  QList<MediaDevice> inputs, outputs, cameras;
  bool operator==(const MediaDeviceLists&) const = default;
};

// Drops empty ids and repeats of kind and id; an empty label takes the id.
MediaDeviceLists sortMediaDevices(const QList<platform::media::MediaDeviceInfo>& devices);
MediaDeviceLists listMediaDevices();
// The stored id when a candidate has it, else the first with the stored label, else empty.
QString pickDevice(const QString& storedId, const QString& storedLabel, const QList<MediaDevice>& candidates);
QList<MediaDevice> devicesOfKind(const QList<platform::media::MediaDeviceInfo>& devices, const QString& kind);
// Microphone meter: clamp((dBFS + 60) / 60, 0, 1).
double levelFromDbfs(double dbfs);

struct AudioOutputDevice {
  QString id;
  std::optional<AudioRoute> type;
  QString label;
  QString toString() const;
  bool operator==(const AudioOutputDevice&) const = default;
};

struct AudioRoutingState {
  QList<AudioRoute> routes;
  std::optional<AudioRoute> active;
  QList<AudioOutputDevice> devices;
  std::optional<QString> activeId;
  bool btMissing = false;
  QString toString() const;
  bool operator==(const AudioRoutingState&) const = default;
};

// One reading of a host's native audio-device source (this host has none).
struct AudioDeviceSnapshot {
  QList<AudioOutputDevice> devices;
  std::optional<QString> activeId;
};

// The routing a host with a device source offers: without a usable snapshot (none, or no
// devices) the basic state with btMissing; else the devices without repeated ids, grouped by
// kind in the fixed order (each group in the snapshot's order), the kinds present as routes,
// and as active the chosen id when the snapshot has it, else the snapshot's active one.
AudioRoutingState routingFromDevices(const AudioRoutingState& basic, const std::optional<AudioDeviceSnapshot>& snapshot,
                                     const std::optional<QString>& chosenId, bool btMissing);

class AudioRouteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The route of that name (earpiece, speaker, bluetooth, wired); throws AudioRouteError
// "output <name> is not available" for any other text.
AudioRoute audioOutputRouteNamed(const QString& name);

// The desktop's controller: no route source, so the route list stays empty.
class BasicAudioRouteController : public QObject {
  Q_OBJECT
 public:
  // selectOutput selects an output device on the engine (the default media engine when none).
  explicit BasicAudioRouteController(std::function<bool(QString)> selectOutputDevice = {},
                                     std::function<bool(bool)> setSpeakerphone = {}, QObject* parent = nullptr);
  AudioRoutingState state() const { return state_; }
  void selectRoute(AudioRoute route);    // throws AudioRouteError
  void selectOutput(const QString& id);  // throws AudioRouteError
  void refresh();
  void dispose();
  // Replaces the state; listeners hear of it only when it differs from the current one.
  void setAudioRouting(const AudioRoutingState& next);

 signals:
  void stateChanged(const tarn::call::AudioRoutingState& state);

 private:
  AudioRoutingState state_;
  std::function<bool(QString)> selectOutputDevice_;
  std::function<bool(bool)> setSpeakerphone_;
  QHash<AudioRoute, QString> recorded_;
  bool disposed_ = false;
};

}  // namespace tarn::call
