#pragma once
// The devices section of the audio settings: the chosen microphone, speaker and camera, the
// microphone test with its level, and the device chooser sheet. Choosing a speaker also moves
// the audio of calls under way and the call tones to it; choosing a microphone moves the
// capture of calls under way.
// Threading: event loop only.

#include "app/call/media/audio_settings.h"
#include "app/call/media/microphone_meter.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/screens/screen_state.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>

namespace tarn::call {

struct DeviceChoiceRow {
  QString key;  // "settings-audio-device-" + device id, "...-default" or "...-none"
  QString title;
  bool chosen = false;
  bool selectable = true;
  bool operator==(const DeviceChoiceRow&) const = default;
};

class AudioDevicesState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QString inputSubtitle READ inputSubtitle NOTIFY settingsShown)
  Q_PROPERTY(QString speakerSubtitle READ speakerSubtitle NOTIFY settingsShown)
  Q_PROPERTY(QString cameraSubtitle READ cameraSubtitle NOTIFY settingsShown)
  Q_PROPERTY(bool micTestRunning READ micTestRunning NOTIFY micTestChanged)
  Q_PROPERTY(QString micTestTitle READ micTestTitle NOTIFY micTestChanged)
  Q_PROPERTY(QString micTestSubtitle READ micTestSubtitle NOTIFY micTestChanged)
  Q_PROPERTY(double micLevel READ micLevel NOTIFY micLevelChanged)
  // Above 0.9: drawn in the high-level colour; the level as a screen reader says it ("90%").
  Q_PROPERTY(bool micLevelHigh READ micLevelHigh NOTIFY micLevelChanged)
  Q_PROPERTY(QString micLevelText READ micLevelText NOTIFY micLevelChanged)
  Q_PROPERTY(bool chooserOpen READ chooserOpen NOTIFY chooserChanged)
  Q_PROPERTY(QString chooserTitle READ chooserTitle NOTIFY chooserChanged)
  Q_PROPERTY(QObject* chooserRows READ chooserRows CONSTANT)

 public:
  enum class Kind { input, speaker, camera };

  struct Deps {
    std::shared_ptr<AudioSettingsStore> store;  // none: defaults, nothing saved
    std::function<MediaDeviceLists()> devices;  // none: the system's devices
    std::function<QString(const QString& key)> text;
    // Where a chosen speaker goes at once (calls under way, the tones); none: nowhere.
    std::function<void(const QString& deviceId)> outputChosen;
    // Where a chosen microphone goes at once (calls under way); none: only the next call.
    std::function<void(const QString& deviceId)> inputChosen;
    platform::media::EngineOptions meterEngine;  // the microphone test's capture
  };

  explicit AudioDevicesState(Deps deps, QObject* parent = nullptr);
  ~AudioDevicesState() override;

  QString inputSubtitle() const;
  QString speakerSubtitle() const;
  QString cameraSubtitle() const;
  bool micTestRunning() const { return meter_ && meter_->isRunning(); }
  QString micTestTitle() const;
  QString micTestSubtitle() const;
  double micLevel() const { return level_; }
  bool micLevelHigh() const { return micMeterHigh(level_); }
  QString micLevelText() const { return micMeterValueText(level_); }
  // A level the meter reports (the microphone test's feed).
  void showMicLevel(double reported);
  bool chooserOpen() const { return chooser_.has_value(); }
  QString chooserTitle() const;
  QObject* chooserRows() const { return rows_; }
  const platform::KeyedListModel<DeviceChoiceRow>& rows() const { return *rows_; }
  const AudioSettings& settings() const { return settings_; }

  // kind: "input", "speaker" or "camera".
  Q_INVOKABLE void openChooser(const QString& kind);
  Q_INVOKABLE void choose(const QString& rowKey);
  Q_INVOKABLE void closeChooser();
  Q_INVOKABLE void toggleMicTest();

  // The tasks behind openChooser and choose, for callers that wait for them.
  QCoro::Task<void> openChooserFor(Kind kind);
  QCoro::Task<void> chooseRow(QString rowKey);

 signals:
  void settingsShown();
  void micTestChanged();
  void micLevelChanged();
  void chooserChanged();

 protected:
  void onStart() override;
  void onEnd() override;

 private:
  QString text(const char* key) const;
  QString subtitleFor(const QString& id, const QString& label) const;
  void stopMicTest();

  Deps deps_;
  AudioSettings settings_;
  std::optional<Kind> chooser_;
  QList<MediaDevice> chooserDevices_;
  platform::KeyedListModel<DeviceChoiceRow>* rows_;
  std::unique_ptr<MicrophoneLevelMeter> meter_;
  double level_ = 0;
  bool micDenied_ = false;
};

// The chooser's rows for one kind of device: the system default, then each device, or the
// "no device" row when there is none.
QList<DeviceChoiceRow> deviceChoiceRows(const QList<MediaDevice>& devices, const QString& storedId,
                                        const std::function<QString(const QString&)>& text);

}  // namespace tarn::call
