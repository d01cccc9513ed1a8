#pragma once
// CallMicLevel: the microphone's level as it goes out in the shown call (screen.mic in QML),
// 0..1, sampled four times a second while the call is active or held, as the level meter shows
// it (micMeterShown; 0 at once while muted or after a failed sample); hasLevel stays false
// until a first level arrives.
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tarn::call::ui {

class CallScreenState;

class CallMicLevel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasLevel READ hasLevel NOTIFY changed)
  Q_PROPERTY(double level READ level NOTIFY changed)
  Q_PROPERTY(bool high READ high NOTIFY changed)
  Q_PROPERTY(QString levelText READ levelText NOTIFY changed)

 public:
  explicit CallMicLevel(CallScreenState& screen);

  bool hasLevel() const { return level_.has_value(); }
  double level() const { return level_.value_or(0); }
  bool high() const;
  QString levelText() const;

  // The shown call changed: sampling follows it (none while it is not connected).
  void follow();

 signals:
  void changed();

 private:
  void sample();

  CallScreenState& screen_;
  QString callId_;
  std::optional<double> level_;
  bool sampling_ = false;
};

}  // namespace tarn::call::ui
