/*
 * Measures a microphone outside a call and holds the arithmetic for showing its level.
 * MicrophoneLevelMeter::start opens a separate engine and stream, and a timer then emits levels
 * until stop releases them. The free functions keep no state: the caller passes in the level last
 * shown.
 */
#include "app/call/media/microphone_meter.h"

#include <algorithm>
#include <cmath>

namespace tarn::call {

double micMeterLevel(double reported) {
  if (std::isnan(reported)) return 0;
  return std::clamp(reported, 0.0, 1.0);
}

double micMeterShown(double shown, double reported) {
  const double next = micMeterLevel(reported);
  // A fall from 0.8 to a reported 0.3 shows 0.6 × 0.8 + 0.4 × 0.3 = 0.6.
  return next >= shown ? next : micMeterLevel(0.6 * shown + 0.4 * next);
}

bool micMeterHigh(double level) { return level > 0.9; }

QString micMeterValueText(double level) { return QString::number(std::lround(micMeterLevel(level) * 100)) + u'%'; }

namespace pm = platform::media;

MicrophoneLevelMeter::MicrophoneLevelMeter(pm::EngineOptions engine, platform::TimerService* timers, QObject* parent)
    : QObject(parent), options_(std::move(engine)), timers_(timers ? timers : &platform::systemTimers()) {}

MicrophoneLevelMeter::~MicrophoneLevelMeter() { stop(); }

bool MicrophoneLevelMeter::start(const AudioSettings& settings) {
  stop();
  try {
    engine_ = std::make_unique<pm::MediaEngine>(options_);
    const QString input = pickDevice(settings.inputId, settings.inputLabel,
                                     devicesOfKind(pm::MediaEngine::enumerateDevices(), QStringLiteral("audioinput")));
    if (!input.isEmpty()) engine_->selectAudioInput(input);
    pm::AudioConstraints c;
    c.echoCancellation = settings.processing.echoCancellation;
    c.noiseSuppression = settings.processing.noiseSuppression;
    c.autoGainControl = settings.processing.autoGainControl;
    stream_ = engine_->getUserMedia(c, std::nullopt);
    if (stream_.audioTracks().isEmpty()) throw pm::MediaError("no audio track");
  } catch (const std::exception& e) {
    // Released before the signal, so a handler of failed() already finds the meter not running.
    stop();
    emit failed(QString::fromUtf8(e.what()));
    return false;
  }
  tick_ = timers_->periodic(std::chrono::milliseconds(100), [this] {
    if (stream_.audioTracks().isEmpty()) return;
    const double rms = stream_.audioTracks().first()->level();
    // Zero has no logarithm, so silence is set to -100, below the -60 dBFS floor. An rms of 0.1 is
    // -20 dBFS and gives about 0.67.
    const double dbfs = rms > 0 ? 20.0 * std::log10(rms) : -100.0;
    emit level(levelFromDbfs(dbfs));
  });
  return true;
}

// Also runs when nothing is open. The timer goes first, the engine last, after its tracks have
// stopped.
void MicrophoneLevelMeter::stop() {
  tick_.cancel();
  for (const auto& t : stream_.tracks) t->stop();
  stream_ = {};
  engine_.reset();
}

}  // namespace tarn::call
