#pragma once
// Dialling for features that may run while the line is still starting (links, notifications,
// the assistant): the number waits until the line can place a call, and a newer request makes
// every older one give up. Also the dialler's key tones.

#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

namespace tarn::call {

// White space, parentheses, dots and hyphens removed; an optional leading "+" and 1 to 32 of
// the digits, "*" and "#". None otherwise.
std::optional<QString> cleanDialNumber(const QString& text);

class DeferredDialer {
 public:
  using Ready = std::function<bool()>;
  using Dial = std::function<QCoro::Task<void>(QString number, bool video)>;
  static constexpr platform::Millis kMaxWait{20000};
  // A dial link the user confirmed waits longer for the line that is still starting.
  static constexpr platform::Millis kLinkWait{30000};
  static constexpr platform::Millis kPoll{250};

  DeferredDialer(Ready ready, Dial dial, platform::TimerService& timers)
      : ready_(std::move(ready)), dial_(std::move(dial)), timers_(timers) {}

  // True when the number was dialled; false when `maxWait` passed first or a newer request came.
  QCoro::Task<bool> dialWhenReady(QString number, bool video = false, platform::Millis maxWait = kMaxWait);

 private:
  Ready ready_;
  Dial dial_;
  platform::TimerService& timers_;
  quint64 requests_ = 0;
};

// Over the phone controller: ready while the phase is ready and the line is registered.
extern const platform::Provider<std::shared_ptr<DeferredDialer>> deferredDialerProvider;

// The DTMF pair (row, column in Hz) of a keypad key "0"-"9", "*", "#", "A"-"D"; none otherwise.
std::optional<std::pair<int, int>> keypadTonePair(const QString& key);

// Plays a key's dual tone when key tones are on; the player's errors are ignored.
using KeypadTonePlayer = std::function<void(int lowHz, int highHz, int durationMs)>;
void playKeypadTone(const KeypadTonePlayer& player, bool keyTonesOn, const QString& key, int durationMs = 120);

}  // namespace tarn::call
