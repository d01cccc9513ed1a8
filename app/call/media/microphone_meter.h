#pragma once
// The microphone test of the audio settings: opens the chosen microphone on its own engine and
// reports its level every 100 ms as clamp((dBFS + 60) / 60, 0, 1) until stopped.

#include "app/call/media/audio_settings.h"
#include "app/platform/async/clock.h"
#include "app/platform/media/media_engine.h"

#include <QtCore/QObject>

#include <memory>

namespace tarn::call {

// What the level meter shows of a reported level: NaN as 0, anything else clamped to 0..1.
double micMeterLevel(double reported);
// The level shown after `shown` when `reported` comes: a rise at once, a fall smoothly
// (0.6 × shown + 0.4 × new, the new one read as micMeterLevel reads it).
double micMeterShown(double shown, double reported);
// Levels above 0.9 (not 0.9 itself) are drawn in the high-level colour.
bool micMeterHigh(double level);
// What a screen reader says of the level: the percentage, rounded ("90%").
QString micMeterValueText(double level);

class MicrophoneLevelMeter : public QObject {
  Q_OBJECT
 public:
  explicit MicrophoneLevelMeter(platform::media::EngineOptions engine = {}, platform::TimerService* timers = nullptr,
                                QObject* parent = nullptr);
  ~MicrophoneLevelMeter() override;

  // Opens the microphone (the stored input when it is still there); false and failed() when not.
  bool start(const AudioSettings& settings);
  void stop();
  bool isRunning() const { return engine_ != nullptr; }

 signals:
  void level(double value);
  void failed(const QString& reason);

 private:
  platform::media::EngineOptions options_;
  platform::TimerService* timers_;
  std::unique_ptr<platform::media::MediaEngine> engine_;
  platform::media::MediaStream stream_;
  platform::Timer tick_;
};

}  // namespace tarn::call
